# Installs the Linux program where XScreenSaver looks for its hacks, with
# the hack's description for XScreenSaver's settings dialog:
#   <prefix>/libexec/xscreensaver/tessivane
#   <prefix>/share/xscreensaver/config/tessivane.xml
include(GNUInstallDirs)
install(TARGETS tessivane RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tessivane.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
