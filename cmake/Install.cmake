# What `cmake --install` puts where, and the Debian package CPack builds from it.
include(GNUInstallDirs)
set(KADRIO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/kadrio)

set(KADRIO_APP_ID org.kadrio.Kadrio)
# The shipped Settings file, which the programs copy into the user's configuration folder on
# first start when their own folder cannot be written (../share/kadrio from the programs).
install(FILES ${PROJECT_SOURCE_DIR}/resources/kadrio.ini DESTINATION ${CMAKE_INSTALL_DATADIR}/kadrio)
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/${KADRIO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/${KADRIO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/kadrio.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/kadrio-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME kadrio.png)
endforeach()
# The licence: the whole text with the sources, Debian's copyright file in the package.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${KADRIO_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/copyright DESTINATION ${KADRIO_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kadrio)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Passport and identity photos at their true size")
set(CPACK_PACKAGE_DESCRIPTION "Kadrio makes passport, visa and identity-card photos from an ordinary photo: mark the head once, tile onto photo paper and save or print at true size. Includes the command line kadrio-cli.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kadrio developers <kadrio@kadrio.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The libraries the programs link are found by dpkg-shlibdeps; Qt's platform plugins are loaded
# at run time and are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6gui6")
set(CPACK_STRIP_FILES ON)
include(CPack)
