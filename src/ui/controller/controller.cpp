// Construction, initialisation, the data exchange and the small handlers of the main dialog.
#include "ui/quenlor_dlg.h"

#include <utility>

#include "burn/model_table.h"
#include "ui/address_text.h"
#include "ui/dialog_workers.h"

namespace quenlor::ui {

CQuenlorDlg::CQuenlorDlg(DialogView& view, DialogServices services)
    : view_(view),
      services_(std::move(services)),
      workers_(std::make_shared<DialogWorkers>(&view, this)) {}

CQuenlorDlg::~CQuenlorDlg() {
    Shutdown();
}

void CQuenlorDlg::ReadControls() {
    StartAddressValue = NumbersToAddress(view_.GetAddress(kIdStartAddress));
    EndAddressValue = NumbersToAddress(view_.GetAddress(kIdEndAddress));
    TimeOutText = view_.GetText(kIdTimeOut);
    BoxAddressValue = NumbersToAddress(view_.GetAddress(kIdBoxAddress));
    SerialText = view_.GetText(kIdSerialField);
    RebootAfterWrite = view_.IsChecked(kIdRebootCheck);
    StbOnlyChecked = view_.IsChecked(kIdStbOnlyCheck);
    if (view_.IsChecked(kIdSingleIp)) {
        ScanModeChoice = kScanSingle;
    } else if (view_.IsChecked(kIdMultiIp)) {
        ScanModeChoice = kScanMulti;
    } else if (view_.IsChecked(kIdSwitchMode)) {
        ScanModeChoice = kScanSwitch;
    } else {
        ScanModeChoice = -1;
    }
}

void CQuenlorDlg::LoadControls() {
    view_.SetAddress(kIdStartAddress, AddressToNumbers(StartAddressValue));
    view_.SetAddress(kIdEndAddress, AddressToNumbers(EndAddressValue));
    view_.SetText(kIdTimeOut, TimeOutText);
    view_.SetAddress(kIdBoxAddress, AddressToNumbers(BoxAddressValue));
    view_.SetText(kIdSerialField, SerialText);
    view_.SetChecked(kIdRebootCheck, RebootAfterWrite);
    view_.SetChecked(kIdStbOnlyCheck, StbOnlyChecked);
    // A mode outside the group leaves every radio button clear.
    view_.SetChecked(kIdSingleIp, ScanModeChoice == kScanSingle);
    view_.SetChecked(kIdMultiIp, ScanModeChoice == kScanMulti);
    view_.SetChecked(kIdSwitchMode, ScanModeChoice == kScanSwitch);
}

void CQuenlorDlg::OnInitDialog() {
    LoadControls();

    const Settings stored = services_.Settings->Load();
    RebootAfterWrite = stored.reboot != 0;
    VerifyAfterWrite = stored.VerifyAfterWrite != 0;
    ParallelProbe = stored.ParallelProbe != 0;
    StbOnlyChecked = stored.filter != 0;
    TimeOutText = stored.TimeOut;
    ScanModeChoice = stored.MultiIP;
    StoredModelIndex = stored.CurrentModel;
    stationIntervalMs_ = stored.StationIntervalMs;
    poolLowWarning_ = stored.PoolLowWarning;
    stationAbsentRounds_ = stored.StationAbsentRounds;
    ApplyScanMode();
    LoadControls();
    view_.SetAddress(kIdStartAddress, AddressToNumbers(ParseAddressText(stored.StartIP)));
    view_.SetAddress(kIdEndAddress, AddressToNumbers(ParseAddressText(stored.EndIP)));
    view_.SetAddress(kIdBoxAddress, AddressToNumbers(ParseAddressText(stored.CurrentIP)));

    view_.SetProgressPos(kIdScanProgress, 0);
    for (int i = 0; i < kModelCount; ++i) {
        view_.InsertComboItem(kIdModelCombo, i,
                              std::string(ModelTable[static_cast<std::size_t>(i)].Name));
    }
    const bool storedInTable = StoredModelIndex >= 0 && StoredModelIndex < kModelCount;
    view_.SetComboSelection(kIdModelCombo, storedInTable ? StoredModelIndex : -1);

    view_.SetListColumns(kIdResultList, {{"序号", 40},
                                         {"IP地址", 120},
                                         {"端口号", 52},
                                         {"Equipment", 120},
                                         {"BuildID", 120},
                                         {"Model", 120},
                                         {"状态", 120},
                                         {"盒子标识", 90}});
    view_.SetListColumns(kIdSerialList, {{"序号", 40}, {"串号", 292}, {"状态", 56}});
    // Something lies at config.ini that cannot be read (a FIFO, a huge file): say so once; the
    // window goes on with the defaults, and the writes leave that thing alone.
    if (!stored.ReadError.empty()) {
        view_.ShowMessage(stored.ReadError + "\n" + kMsgSettingsDefaults, MessageKind::Stop);
    }
    SayIfLedgerUnavailable();

    // The last list comes back as it was left; an error then goes to the status bar only,
    // as no box should stand in front of a window that is not shown yet.
    if (!stored.SerialList.empty()) {
        view_.SetText(kIdImportPath, stored.SerialList);
        LoadSerialList(stored.SerialList, false);
    }
    OnFormChanged();
}

void CQuenlorDlg::ApplyScanMode() {
    switch (ScanModeChoice) {
        case kScanSingle:
            view_.SetVisible(kIdStartAddress, true);
            view_.SetVisible(kIdEndAddress, false);
            break;
        case kScanMulti:
            view_.SetVisible(kIdStartAddress, true);
            view_.SetVisible(kIdEndAddress, true);
            break;
        case kScanSwitch:
            view_.SetVisible(kIdStartAddress, false);
            view_.SetVisible(kIdEndAddress, false);
            break;
        default:
            return;
    }
    services_.Settings->Write("MultiIP", std::to_string(ScanModeChoice));
}

void CQuenlorDlg::OnModeChanged() {
    ReadControls();
    ApplyScanMode();
}

void CQuenlorDlg::OnReset() {
    FillSerialField("");
    OnFormChanged();
    view_.SetFocus(kIdSerialField);
}

void CQuenlorDlg::OnRebootClicked() {
    ReadControls();
    services_.Settings->Write("reboot", RebootAfterWrite ? "1" : "0");
}

void CQuenlorDlg::OnStbOnlyClicked() {
    ReadControls();
    services_.Settings->Write("filter", StbOnlyChecked ? "1" : "0");
}

}  // namespace quenlor::ui
