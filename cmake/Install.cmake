# Desktop integration, install rules and the Debian package.
#   cmake --install build --prefix DIR    a working tree under DIR (bin, share/applications, ...)
#   scripts/package                       the .deb through CPack
include(GNUInstallDirs)

set(QVL_APP_ID com.trevandel.qvlconfig3)
set(QVL_ICON_SIZES 16 32 48 64 128 256)
set(QVL_PACKAGE_MAINTAINER "QVL-Config-3 packagers <packages@trevandel.com>" CACHE STRING
  "Name and e-mail address of the package's maintainer")
set(QVL_HOMEPAGE "https://www.trevandel.com/" CACHE STRING "The program's web page")
set(QVL_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

# The window's icon comes from the same images as the desktop's.
set(QVL_ICON_FILES "")
foreach(size ${QVL_ICON_SIZES})
  list(APPEND QVL_ICON_FILES packaging/icons/hicolor/${size}x${size}/apps/${QVL_APP_ID}.png)
endforeach()
qt_add_resources(qvlui qvl_icons PREFIX /icons BASE packaging/icons FILES ${QVL_ICON_FILES})

# Debian's rules for a package's tree: directories 755, whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS qvl-config-3 kestrimo-sim
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  BUNDLE DESTINATION .)
install(FILES ${QVL_PACKAGING_DIR}/${QVL_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QVL_PACKAGING_DIR}/${QVL_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size ${QVL_ICON_SIZES})
  install(FILES ${QVL_PACKAGING_DIR}/icons/hicolor/${size}x${size}/apps/${QVL_APP_ID}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${QVL_PACKAGING_DIR}/icons/hicolor/scalable/apps/${QVL_APP_ID}.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Manual pages and the changelog are installed compressed, as Debian wants them (gzip -9n: no
# name or time stamp, so the package builds the same twice).
find_program(QVL_GZIP gzip)
# Everything the install rules need, without the tests: scripts/package builds only this.
add_custom_target(qvl_installed)
add_dependencies(qvl_installed qvl-config-3 kestrimo-sim)
set(QVL_GENERATED ${PROJECT_BINARY_DIR}/packaging)
function(qvl_install_compressed source destination)
  get_filename_component(name ${source} NAME)
  if(QVL_GZIP)
    add_custom_command(OUTPUT ${source}.gz
      COMMAND ${QVL_GZIP} -9n -c ${source} > ${source}.gz
      DEPENDS ${source} VERBATIM)
    add_custom_target(qvl_gz_${name} ALL DEPENDS ${source}.gz)
    add_dependencies(qvl_installed qvl_gz_${name})
    install(FILES ${source}.gz DESTINATION ${destination})
  else()
    install(FILES ${source} DESTINATION ${destination})
  endif()
endfunction()
function(qvl_install_manpage program)
  configure_file(${QVL_PACKAGING_DIR}/man/${program}.1.in ${QVL_GENERATED}/${program}.1 @ONLY)
  qvl_install_compressed(${QVL_GENERATED}/${program}.1 ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
qvl_install_manpage(qvl-config-3)
qvl_install_manpage(kestrimo-sim)

set(QVL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/qvl-config-3)
configure_file(${QVL_PACKAGING_DIR}/changelog.in ${QVL_GENERATED}/changelog @ONLY)
qvl_install_compressed(${QVL_GENERATED}/changelog ${QVL_DOC_DIR})
install(FILES ${QVL_PACKAGING_DIR}/copyright DESTINATION ${QVL_DOC_DIR})

# The command-line program and the programs' test may be defined anywhere in the project, so
# they are looked at once the whole top folder has been read.
function(qvl_late_install_rules)
  if(TARGET qvl-cli)
    install(TARGETS qvl-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    add_dependencies(qvl_installed qvl-cli)
    qvl_install_manpage(qvl-cli)
  endif()
  if(TARGET tst_programs)
    target_compile_definitions(tst_programs PRIVATE
      QVL_APP_BINARY="$<TARGET_FILE:qvl-config-3>"
      QVL_DESKTOP_FILE="${QVL_PACKAGING_DIR}/${QVL_APP_ID}.desktop"
      QVL_METAINFO_FILE="${QVL_PACKAGING_DIR}/${QVL_APP_ID}.metainfo.xml")
    add_dependencies(tst_programs qvl-config-3)
    if(TARGET qvl-cli)
      target_compile_definitions(tst_programs PRIVATE QVL_CLI_BINARY="$<TARGET_FILE:qvl-cli>")
      add_dependencies(tst_programs qvl-cli)
    endif()
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL qvl_late_install_rules)

# ---- the Debian package ----
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qvl-config-3)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Trevandel)
set(CPACK_PACKAGE_CONTACT ${QVL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration tool for Kestrimo-3 NMEA multiplexers")
# Lines of the long description stay within 80 columns (Debian's rule); CPack keeps them as given.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "QVL-Config-3 connects to a Kestrimo-3 marine data multiplexer over its USB"
  "serial port, over Ethernet or over Wi-Fi (UDP or TCP), identifies it and reads"
  "its whole configuration. Every setting can be changed and goes to the device"
  "at once: port speeds, input modes, priorities, talker-ID conversions, routing"
  "and options. It edits the device's filter and routing, Modbus and AIS MOB"
  "tables, saves and loads configuration files, shows, filters and logs the live"
  "NMEA 0183 and NMEA 2000 data, and updates the firmware."
  ""
  "The package also holds qvl-cli, a command-line tool that backs up, restores"
  "and compares a device's configuration (for scripts and servers, no display"
  "needed), and kestrimo-sim, a simulated multiplexer for trying the program"
  "without a device.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QVL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QVL_HOMEPAGE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries come from dpkg-shlibdeps. Qt loads its window-system plugins at run time, where
# dpkg-shlibdeps cannot see them, so that one is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
