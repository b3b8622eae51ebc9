# What `cmake --install` puts under the prefix, and the .deb CPack makes from the same rules:
# the app and reverto in bin/, the plug-ins and the browser module in lib/orvanta (the app looks there beside
# its own folder, so any prefix works), the desktop entries and the icon.
include(GNUInstallDirs)

install(TARGETS orvanta_app reverto RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS backdrop_sentry soundbridge webengine_module LIBRARY DESTINATION lib/orvanta)
install(FILES "${CMAKE_SOURCE_DIR}/assets/icon.svg"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME orvanta.svg)

# The entries name the installed binary, so they are written when the prefix is known:
# at install time, not at configure time (CPack installs under /usr into a staging folder).
install(CODE "set(ORVANTA_INSTALL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
set(ORVANTA_INSTALL_DATADIR \"${CMAKE_INSTALL_DATADIR}\")")
install(SCRIPT "${CMAKE_SOURCE_DIR}/cmake/OrvantaDesktopEntries.cmake")

set(CPACK_PACKAGE_NAME "orvanta")
set(CPACK_PACKAGE_VENDOR "Quvio")
set(CPACK_PACKAGE_CONTACT "Quvio desktop team <desktop@quvio.test>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quvio desktop client: flash news, quotes, charts, alerts, calendar")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
# The shared libraries the binaries link name the Debian packages they need.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The sound module opens its libraries at run time, so no link names them: without these the
# voice and sounds are silently off on a machine that never had them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0, libsdl2-mixer-2.0-0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei, fonts-noto-color-emoji, xdg-utils")
include(CPack)
