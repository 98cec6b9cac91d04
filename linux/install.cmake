# Installs the Linux program where XScreenSaver looks for its hacks, with
# the hack's description for XScreenSaver's settings dialog, the manual
# page its "Documentation" button opens, a command on the PATH for running
# it by hand and a desktop entry that opens the settings dialog:
#   <prefix>/libexec/xscreensaver/tessivane
#   <prefix>/share/xscreensaver/config/tessivane.xml
#   <prefix>/share/man/man6/tessivane.6
#   <prefix>/bin/tessivane -> ../libexec/xscreensaver/tessivane
#   <prefix>/share/applications/tessivane.desktop
#   <prefix>/share/icons/hicolor/48x48/apps/tessivane.png (the entry's icon)
include(GNUInstallDirs)
set(TESSIVANE_HACK_DIR ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
install(TARGETS tessivane RUNTIME DESTINATION ${TESSIVANE_HACK_DIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tessivane.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tessivane.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tessivane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/tessivane.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps)

# The link is relative, so the tree works wherever it is installed or
# unpacked (a staging directory, a package's scratch root).
file(RELATIVE_PATH TESSIVANE_BIN_TO_HACK /${CMAKE_INSTALL_BINDIR} /${TESSIVANE_HACK_DIR}/tessivane)
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bin}\")
  message(STATUS \"Installing: \${bin}/tessivane -> ${TESSIVANE_BIN_TO_HACK}\")
  file(CREATE_LINK \"${TESSIVANE_BIN_TO_HACK}\" \"\${bin}/tessivane\" SYMBOLIC)
")
