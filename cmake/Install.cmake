# What `cmake --install` puts where, and the Debian package CPack makes of it
# (`cpack -G DEB` in the build folder).
#
#   bin/olm-analyzer, bin/olm
#   share/olm-analyzer/help/      the manual and the sample documents (help/ beside
#                                 the program on Windows, as in a build folder)
#   share/applications/, share/metainfo/, share/mime/packages/, share/icons/hicolor/
#   share/man/man1/olm.1.gz, olm-analyzer.1.gz
#   share/doc/olm-analyzer/       copyright and changelog, for the package
include(GNUInstallDirs)

set(OLM_APP_ID com.korvante.OlmAnalyzer)
set(OLM_RELEASE_DATE 2026-12-17)
get_filename_component(_root ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)

if(TARGET olm)
  install(TARGETS olm RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(NOT TARGET olm-analyzer)
  return()
endif()
install(TARGETS olm-analyzer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(WIN32)
  install(FILES ${OLM_HELP_FILES} DESTINATION ${CMAKE_INSTALL_BINDIR}/help)
  return()
endif()
install(FILES ${OLM_HELP_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/olm-analyzer/help)

# Desktop integration: the entry, the file types, the catalogue data and the icon.
set(_share ${CMAKE_BINARY_DIR}/share)
configure_file(${_root}/packaging/linux/${OLM_APP_ID}.metainfo.xml.in ${_share}/metainfo/${OLM_APP_ID}.metainfo.xml
               @ONLY)
install(FILES ${_root}/packaging/linux/${OLM_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_share}/metainfo/${OLM_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_root}/packaging/linux/${OLM_APP_ID}.mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME ${OLM_APP_ID}.xml)

add_subdirectory(${_root}/tools/appicon ${CMAKE_BINARY_DIR}/tools/appicon)
add_custom_command(
  OUTPUT ${_share}/icons/hicolor/scalable/apps/${OLM_APP_ID}.svg
  COMMAND appicon ${_share}/icons ${OLM_APP_ID}
  DEPENDS appicon
  COMMENT "Drawing the program's icon files"
  VERBATIM)
add_custom_target(icons ALL DEPENDS ${_share}/icons/hicolor/scalable/apps/${OLM_APP_ID}.svg)
install(DIRECTORY ${_share}/icons DESTINATION ${CMAKE_INSTALL_DATADIR})

# Manual pages, compressed as Debian wants them. The programs run here as in
# the help folder's rule, without a sanitizer build's leak check.
add_subdirectory(${_root}/tools/manpage ${CMAKE_BINARY_DIR}/tools/manpage)
set(_man ${_share}/man/man1)
add_custom_command(
  OUTPUT ${_man}/olm.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_man}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:manpage> --program $<TARGET_FILE:olm> --name olm --summary "work on logic analyzer documents without a display"
          --version ${PROJECT_VERSION} --date ${OLM_RELEASE_DATE} --commands --see-also "olm-analyzer(1)"
          -o ${_man}/olm.1
  COMMAND gzip -9nf ${_man}/olm.1
  DEPENDS manpage olm
  COMMENT "Writing the manual page of olm"
  VERBATIM)
add_custom_command(
  OUTPUT ${_man}/olm-analyzer.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_man}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:manpage> --program $<TARGET_FILE:olm-analyzer>
          --name olm-analyzer
          --summary "view, decode and measure logic analyzer captures" --version ${PROJECT_VERSION}
          --date ${OLM_RELEASE_DATE} --chapter ${_root}/docs/manual/keyboard-mouse.md
          --chapter ${_root}/packaging/linux/olm-analyzer.man.md --see-also "olm(1)" -o ${_man}/olm-analyzer.1
  COMMAND gzip -9nf ${_man}/olm-analyzer.1
  DEPENDS manpage olm-analyzer ${_root}/docs/manual/keyboard-mouse.md ${_root}/packaging/linux/olm-analyzer.man.md
  COMMENT "Writing the manual page of olm-analyzer"
  VERBATIM)
add_custom_target(manpages ALL DEPENDS ${_man}/olm.1.gz ${_man}/olm-analyzer.1.gz)
install(FILES ${_man}/olm.1.gz ${_man}/olm-analyzer.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The package's own papers.
string(TIMESTAMP OLM_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${_root}/packaging/debian/changelog.in ${_share}/doc/changelog.Debian @ONLY)
add_custom_command(
  OUTPUT ${_share}/doc/changelog.Debian.gz
  COMMAND gzip -9nkf ${_share}/doc/changelog.Debian
  DEPENDS ${_share}/doc/changelog.Debian
  VERBATIM)
add_custom_target(package_papers ALL DEPENDS ${_share}/doc/changelog.Debian.gz)
install(FILES ${_root}/packaging/debian/copyright ${_share}/doc/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/olm-analyzer)

set(CPACK_PACKAGE_NAME olm-analyzer)
set(CPACK_PACKAGE_VENDOR KORVANTE)
set(CPACK_PACKAGE_CONTACT "KORVANTE <support@korvante.com>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "view, decode and measure logic analyzer captures")
# The synopsis is the summary above; these are the lines below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The OLM-USB Logic Analyzer shows up to sixteen channels of a capture on a\ncommon time axis, decodes I2C, SPI, Microwire, asynchronous serial and parallel\nbuses, and measures them. It opens its own documents, value change dumps and\nsigrok sessions, and comes with the olm command-line tool.")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${OLM_HOME_PAGE_URL})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The libraries the programs link come from dpkg-shlibdeps; Qt's platform
# plugins are loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-dejavu-core")
set(CPACK_GENERATOR DEB)
include(CPack)
