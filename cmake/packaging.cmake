# Installation and the Debian package.
#
# A packaged build (-DVELMORA_PACKAGED=ON) finds its resources in
# <prefix>/share/velmora beside <prefix>/bin and keeps its data in the
# user's XDG data folder, so the layout below is what engine/platform/paths.cpp expects.
include(GNUInstallDirs)

if(NOT VELMORA_ENGINE_ONLY)
  install(TARGETS velmora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS velmora-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/org.velmora.Velmora.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/velmora.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/org.velmora.Velmora.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/sample_data/Tamsel-APP-202606
  DESTINATION ${CMAKE_INSTALL_DATADIR}/velmora/sample_data)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_CONTACT "Velmora developers <velmora@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Local desktop photo-culling tool")
set(CPACK_PACKAGE_DESCRIPTION
  "Analyses a folder of photos, gives each a verdict, stars and tags, finds duplicates and similar shots, and exports copies of the chosen ones. Originals are only read.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# Debian 12's names for what the programs load: the libraries they link,
# Qt's SVG image plugin (the icon) and Chinese texts of the standard
# dialogs, a CJK font, and xdg-open for opening photos and folders.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libqt6core6, libqt6gui6, libqt6widgets6, libqt6concurrent6, libqt6svg6, qt6-translations-l10n, libvips42, libwebp7, libtiff6, libdeflate0, libraw20, libexiv2-27, libexpat1, libdlib19.1, libblas3, liblapack3, libsqlite3-0, libssl3, libicu72, libstdc++6, fonts-noto-cjk, xdg-utils")
# The face landmark model: without it a scan goes on and skips the faces.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libdlib-data")
include(CPack)
