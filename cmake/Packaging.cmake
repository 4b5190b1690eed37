# The Debian package (scripts/package runs cpack on the Release build): the three programs,
# a menu entry with the icon in the hicolor sizes, quenlor-cli's manual page and the docs.
# The icons and the manual page are made from the programs themselves at build time, so they
# cannot drift from what the programs draw and accept.
if(WIN32 OR CMAKE_CROSSCOMPILING OR NOT QUENLOR_BUILD_QT OR NOT QUENLOR_SANITIZE STREQUAL "")
  return()
endif()
include(GNUInstallDirs)

set(QUENLOR_ICON_DIR ${CMAKE_BINARY_DIR}/package/hicolor)
set(QUENLOR_ICON_STAMP ${CMAKE_BINARY_DIR}/package/icons.stamp)
add_custom_command(OUTPUT ${QUENLOR_ICON_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${QUENLOR_ICON_DIR}
  COMMAND quenlor-write-icons ${QUENLOR_ICON_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${QUENLOR_ICON_STAMP}
  DEPENDS quenlor-write-icons
  COMMENT "Rendering the menu icons")

find_program(QUENLOR_HELP2MAN help2man)
find_program(QUENLOR_GZIP gzip REQUIRED)
if(NOT QUENLOR_HELP2MAN)
  message(FATAL_ERROR "help2man is missing (scripts/deps installs it): it makes quenlor-cli's manual page")
endif()
set(QUENLOR_MAN_PAGE ${CMAKE_BINARY_DIR}/package/quenlor-cli.1)
add_custom_command(OUTPUT ${QUENLOR_MAN_PAGE}.gz
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8
    ${QUENLOR_HELP2MAN} --no-info --section=1 --help-option=--help-all --version-option=--version
    "--name=scan, probe and burn Android set-top boxes over adb"
    --output=${QUENLOR_MAN_PAGE} $<TARGET_FILE:quenlor-cli>
  COMMAND ${QUENLOR_GZIP} -n -9 -f ${QUENLOR_MAN_PAGE}
  DEPENDS quenlor-cli
  COMMENT "Making quenlor-cli's manual page from its help")
add_custom_target(quenlor_package_files ALL DEPENDS ${QUENLOR_ICON_STAMP} ${QUENLOR_MAN_PAGE}.gz)

install(TARGETS quenlor quenlor-cli quenlor-boxsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quenlor.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${QUENLOR_ICON_DIR} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${QUENLOR_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quenlor)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quenlor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quenlor maintainers <maintainers@users.noreply.c-seed-488bdeb8.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bench tool that burns serials and MACs into Android set-top boxes")
set(CPACK_PACKAGE_DESCRIPTION "Scans a LAN for Android set-top boxes and burns a 32-hex-digit serial \
and the MAC taken from it into one box over adb: a Qt window (quenlor), a command-line tool \
(quenlor-cli) and a simulated box for rehearsals (quenlor-boxsim).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# Libraries from what the binaries link (dpkg-shlibdeps); programs they run by name: adb for
# every box, mksh for the simulated box's shell, setcap for the post-installation script.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adb, mksh, libcap2-bin")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
