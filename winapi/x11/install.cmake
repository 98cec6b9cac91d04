# Installs the Linux program where XScreenSaver looks for its hacks, with
# the hack's description for XScreenSaver's settings dialog and the manual
# page its "Documentation" button opens:
#   <prefix>/libexec/xscreensaver/tessivane
#   <prefix>/share/xscreensaver/config/tessivane.xml
#   <prefix>/share/man/man6/tessivane.6
include(GNUInstallDirs)
install(TARGETS tessivane RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tessivane.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tessivane.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
