#!/usr/bin/env bash
# Makes a fresh wine prefix at $WINEPREFIX that shows Chinese: wine's own dialog fonts have
# no CJK glyphs, so the dialog font and the usual Chinese faces are linked or replaced with
# WenQuanYi Micro Hei (Debian's fonts-wqy-microhei). Without it every label is a row of boxes.
set -euo pipefail
: "${WINEPREFIX:?set WINEPREFIX to the prefix folder to make}"
export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
wine=(wine)
mkdir -p "$WINEPREFIX"
"${wine[@]}" wineboot -i >/dev/null 2>&1 || true

cjk="WenQuanYi Micro Hei"
link='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
for face in "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" "Segoe UI"; do
  "${wine[@]}" reg add "$link" /v "$face" /t REG_MULTI_SZ /d "wqy-microhei.ttc,$cjk" /f >/dev/null 2>&1
done
replace='HKCU\Software\Wine\Fonts\Replacements'
for face in "SimSun" "NSimSun" "宋体" "新宋体" "Microsoft YaHei" "微软雅黑" "SimHei" "黑体"; do
  "${wine[@]}" reg add "$replace" /v "$face" /t REG_SZ /d "$cjk" /f >/dev/null 2>&1
done
# Wine draws the caption itself, so a screenshot on a bare X server shows title and icon.
"${wine[@]}" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
wineserver -w 2>/dev/null || true
