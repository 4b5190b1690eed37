# The Debian packages (scripts/package runs cpack on a build made with dpkg-buildflags):
#   quenlor-cli     the command-line tool and the echo helper (the one program given
#                   cap_net_raw), its manual page, bash completion and the user documents; no Qt,
#                   so a headless bench or a server running station or pool import needs none;
#   quenlor         the window, its menu entry, icons, AppStream data and manual page; it
#                   depends on quenlor-cli of the same version;
#   quenlor-boxsim  the simulated box, which alone needs mksh and OpenSSL.
# Icons, manual pages and completion are made from the programs' own tables at build time,
# so they cannot drift from what the programs draw and accept. The documents are compressed
# (Debian Policy 12.3); the developers' own (development, benchmarks, layout, package, the
# Windows build) are not shipped.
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

find_program(QUENLOR_GZIP gzip REQUIRED)
# The manual pages' date when SOURCE_DATE_EPOCH is not set: the changelog's last entry.
execute_process(COMMAND dpkg-parsechangelog -l ${PROJECT_SOURCE_DIR}/packaging/changelog
  -STimestamp OUTPUT_VARIABLE QUENLOR_CHANGELOG_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/packaging/changelog)
set(QUENLOR_DOCS_DIR ${CMAKE_BINARY_DIR}/package/docs)
set(QUENLOR_MAN_PAGES quenlor.1 quenlor-cli.1 quenlor-boxsim.1)
set(QUENLOR_DOCS_OUTPUTS ${QUENLOR_DOCS_DIR}/quenlor-cli ${QUENLOR_DOCS_DIR}/changelog.Debian.gz)
foreach(page ${QUENLOR_MAN_PAGES})
  list(APPEND QUENLOR_DOCS_OUTPUTS ${QUENLOR_DOCS_DIR}/${page}.gz)
endforeach()
set(QUENLOR_MAN_SOURCES ${QUENLOR_MAN_PAGES})
list(TRANSFORM QUENLOR_MAN_SOURCES PREPEND ${QUENLOR_DOCS_DIR}/)
add_custom_command(OUTPUT ${QUENLOR_DOCS_OUTPUTS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUENLOR_DOCS_DIR}
  COMMAND quenlor-write-docs ${QUENLOR_DOCS_DIR} ${QUENLOR_CHANGELOG_EPOCH}
  COMMAND ${QUENLOR_GZIP} -n -9 -f ${QUENLOR_MAN_SOURCES}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog
    ${QUENLOR_DOCS_DIR}/changelog.Debian
  COMMAND ${QUENLOR_GZIP} -n -9 -f ${QUENLOR_DOCS_DIR}/changelog.Debian
  DEPENDS quenlor-write-docs ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Making the manual pages and the bash completion from the programs' tables")
add_custom_target(quenlor_package_files ALL DEPENDS ${QUENLOR_ICON_STAMP} ${QUENLOR_DOCS_OUTPUTS})

# The user documents, compressed; the README's links into docs/ then end in .md.gz.
set(QUENLOR_USER_DOCS administration.md burn.md command-line.md 操作说明.md)
set(QUENLOR_DOC_DIR ${CMAKE_BINARY_DIR}/package/doc)
set(QUENLOR_DOC_OUTPUTS ${QUENLOR_DOC_DIR}/README.md.gz ${QUENLOR_DOC_DIR}/simulator.md.gz)
set(QUENLOR_DOC_COMMANDS
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUENLOR_DOC_DIR}/docs
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/simulator.md
    ${QUENLOR_DOC_DIR}
  COMMAND ${QUENLOR_GZIP} -n -9 -f ${QUENLOR_DOC_DIR}/README.md ${QUENLOR_DOC_DIR}/simulator.md)
foreach(doc ${QUENLOR_USER_DOCS})
  list(APPEND QUENLOR_DOC_OUTPUTS ${QUENLOR_DOC_DIR}/docs/${doc}.gz)
  list(APPEND QUENLOR_DOC_COMMANDS
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/${doc} ${QUENLOR_DOC_DIR}/docs/
    COMMAND ${QUENLOR_GZIP} -n -9 -f ${QUENLOR_DOC_DIR}/docs/${doc})
endforeach()
add_custom_command(OUTPUT ${QUENLOR_DOC_OUTPUTS} ${QUENLOR_DOC_COMMANDS}
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/simulator.md
  COMMENT "Compressing the user documents")
add_custom_target(quenlor_package_docs ALL DEPENDS ${QUENLOR_DOC_OUTPUTS})

# --- quenlor-cli ---
install(TARGETS quenlor-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
install(TARGETS quenlor-echo RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/quenlor
  COMPONENT cli)
install(FILES ${QUENLOR_DOCS_DIR}/quenlor-cli.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
install(FILES ${QUENLOR_DOCS_DIR}/quenlor-cli
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT cli)
install(FILES ${QUENLOR_DOC_DIR}/README.md.gz ${PROJECT_SOURCE_DIR}/packaging/copyright
  ${QUENLOR_DOCS_DIR}/changelog.Debian.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quenlor-cli COMPONENT cli)
install(DIRECTORY ${QUENLOR_DOC_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quenlor-cli/docs
  COMPONENT cli)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian/quenlor-cli
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT cli)

# --- quenlor ---
install(TARGETS quenlor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT quenlor)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quenlor.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT quenlor)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/io.github.quenlor.quenlor.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT quenlor)
install(DIRECTORY ${QUENLOR_ICON_DIR} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
  COMPONENT quenlor)
install(FILES ${QUENLOR_DOCS_DIR}/quenlor.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT quenlor)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${QUENLOR_DOCS_DIR}/changelog.Debian.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quenlor COMPONENT quenlor)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian/quenlor
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT quenlor)

# --- quenlor-boxsim ---
install(TARGETS quenlor-boxsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT boxsim)
install(FILES ${QUENLOR_DOCS_DIR}/quenlor-boxsim.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT boxsim)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${QUENLOR_DOCS_DIR}/changelog.Debian.gz
  ${QUENLOR_DOC_DIR}/simulator.md.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quenlor-boxsim COMPONENT boxsim)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quenlor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quenlor maintainers <maintainers@users.noreply.c-seed-488bdeb8.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli quenlor boxsim)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)  # the packaging's revision: changelog.Debian.gz
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Libraries from what the binaries link (dpkg-shlibdeps); programs they run by name below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME quenlor-cli)
# adb for every box; setcap for the post-installation script.
set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS "adb, libcap2-bin")
set(CPACK_DEBIAN_CLI_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/postinst)
set(CPACK_DEBIAN_CLI_DESCRIPTION "command line of Quenlor, the set-top box serial burner
Quenlor scans a local network for Android set-top boxes, identifies each box's
model through adb, and burns a 32-hex-digit serial and the MAC taken from it
into a box with its model's recipe, reading the burn back afterwards.
.
Every burn is recorded in a ledger (an SQLite file or a PostgreSQL server) that
also keeps a pool of serials shared by every bench. This package holds the
command-line tool (quenlor-cli: scan, burn, batch, station, pool, ledger) for
scripts, headless benches and servers, without any graphical library, and a
small helper (quenlor-echo) that alone holds the cap_net_raw capability for the
scan's ICMP echo.")

set(CPACK_DEBIAN_QUENLOR_PACKAGE_NAME quenlor)
# The window runs the same echo helper and shares the command line's ledger.
set(CPACK_DEBIAN_QUENLOR_PACKAGE_DEPENDS "quenlor-cli (= ${PROJECT_VERSION}-1), adb")
# The window's Chinese texts need a CJK font and Qt's own translations to look right.
set(CPACK_DEBIAN_QUENLOR_PACKAGE_RECOMMENDS
  "fonts-wqy-microhei | fonts-noto-cjk, qt6-translations-l10n")
# --demo starts the simulated boxes.
set(CPACK_DEBIAN_QUENLOR_PACKAGE_SUGGESTS quenlor-boxsim)
set(CPACK_DEBIAN_QUENLOR_DESCRIPTION "bench tool that burns serials and MACs into set-top boxes
Quenlor scans a local network for Android set-top boxes, identifies each box's
model through adb, and burns a 32-hex-digit serial and the MAC taken from it
into a box with its model's recipe, reading the burn back afterwards.
.
Every burn is recorded in a ledger (an SQLite file or a PostgreSQL server) that
also keeps a pool of serials shared by every bench. This package holds the Qt
window (quenlor) for the operator; the command-line tool is in quenlor-cli.")

set(CPACK_DEBIAN_BOXSIM_PACKAGE_NAME quenlor-boxsim)
set(CPACK_DEBIAN_BOXSIM_PACKAGE_SECTION devel)
# mksh is the simulated box's shell.
set(CPACK_DEBIAN_BOXSIM_PACKAGE_DEPENDS mksh)
set(CPACK_DEBIAN_BOXSIM_DESCRIPTION "simulated Android set-top boxes for Quenlor
quenlor-boxsim plays set-top boxes on this machine: the device side of ADB over
TCP, each box on its own loopback address with its own partitions, key stores
and properties kept in a folder, so that Quenlor's window and command-line tool
can be rehearsed and tested without hardware. Faults such as dropped
connections, lost writes, refused keys and hanging commands can be played on
request.")
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian/quenlor-boxsim
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT boxsim)
include(CPack)
