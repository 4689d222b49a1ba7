# SPDX-License-Identifier: GPL-3.0-or-later
# Installing the game like any desktop program, and the Debian package.
#
#   <gamesdir>/velk                        launcher: starts the game in its data folder
#   <libexecdir>/velk/velk                 the game itself
#   <libexecdir>/velk/velkclip.so          the clip player on FFmpeg's libraries, loaded
#                                          from beside the game when the first clip opens
#   <libexecdir>/velk/velkprint.so         the print dialog on Qt Print Support, loaded
#                                          from beside the game at the first print
#   <datadir>/velk/                        clips 1, 3, 4, 5 (.avi) and the ghost sound 2.wav
#   <datadir>/applications/de.velk.Velk.desktop
#   <datadir>/metainfo/de.velk.Velk.metainfo.xml
#   <datadir>/icons/hicolor/{scalable,16x16,...,256x256}/apps/de.velk.Velk.{svg,png}
#   <mandir>/man6/velk.6.gz                the manual page (German)
#   <docdir>/copyright, changelog.gz       the licence and the history, as Debian keeps them
#
#   cmake --install <build> [--prefix <dir>]    installs the files
#   cpack -G DEB  (in <build>)                  makes velk_<version>_<arch>.deb for /usr

include(GNUInstallDirs)

set(VELK_MEDIA_FILES
  ${PROJECT_SOURCE_DIR}/media/1.avi
  ${PROJECT_SOURCE_DIR}/media/2.wav
  ${PROJECT_SOURCE_DIR}/media/3.avi
  ${PROJECT_SOURCE_DIR}/media/4.avi
  ${PROJECT_SOURCE_DIR}/media/5.avi)

# On Windows the game is one folder: velk.exe with its clips and sound beside
# it (windeployqt then adds Qt's DLLs and plugins), started with that folder
# as the working folder. It is a windowed program, without a console.
if(WIN32)
  set_target_properties(velk PROPERTIES WIN32_EXECUTABLE ON)
  install(TARGETS velk RUNTIME DESTINATION .)
  install(TARGETS velkclip velkprint LIBRARY DESTINATION .)
  install(FILES ${VELK_MEDIA_FILES} DESTINATION .)
  set(CPACK_PACKAGE_NAME velk)
  set(CPACK_GENERATOR ZIP)
  include(CPack)
  return()
endif()

set(VELK_APP_ID de.velk.Velk)

# The web address and the maintainer that the package, the metainfo, the
# copyright file and the changelog name. The application id is a name only,
# not a domain the project holds, so the defaults lie under the domain kept
# for examples; whoever publishes the game sets both to addresses they own:
#   -DVELK_HOMEPAGE=https://…   (the screenshots are <homepage>/screenshots/)
#   -DVELK_MAINTAINER="Name <address>"
set(VELK_HOMEPAGE "https://example.org/velk" CACHE STRING
  "Web address of the game; the screenshots lie under <address>/screenshots/")
set(VELK_MAINTAINER "Das Velk-Team <velk@example.org>" CACHE STRING
  "Maintainer of the Debian package, also named in the copyright file and changelog: Name <address>")
# Both go into XML, a Debian control file and RFC 822 fields: refused here
# unless plainly of their form, rather than written into a broken package.
if(NOT VELK_HOMEPAGE MATCHES "^https?://[A-Za-z0-9.-]+(:[0-9]+)?(/[A-Za-z0-9._~/%+-]*)?$")
  message(FATAL_ERROR "VELK_HOMEPAGE must be an http(s) address without spaces, quotes, & or ?, not '${VELK_HOMEPAGE}'")
endif()
if(NOT VELK_MAINTAINER MATCHES "^[^<>\"&\n]+ <[^<>@ \"&\n]+@[A-Za-z0-9.-]+>$")
  message(FATAL_ERROR "VELK_MAINTAINER must read 'Name <address>', not '${VELK_MAINTAINER}'")
endif()
string(REGEX REPLACE "/+$" "" VELK_HOMEPAGE_BASE "${VELK_HOMEPAGE}")
foreach(_velk_file ${VELK_APP_ID}.metainfo.xml copyright changelog)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/${_velk_file} ${PROJECT_BINARY_DIR}/packaging/${_velk_file} @ONLY)
endforeach()
set(VELK_ICON_SIZES 16 32 48 64 128 256)
# Games go to their own folder beside bin/, as on Debian (/usr/games and
# /usr/local/games are on every user's PATH there).
set(VELK_INSTALL_GAMESDIR games CACHE STRING
  "Folder of the launcher, relative to the prefix or absolute")
# Folders as Debian wants them in a package, whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS velk RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/velk)
install(TARGETS velkclip velkprint LIBRARY DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/velk)
# A stripped install (cpack) also drops the compilers' notes from the game and
# its modules, as Debian's packaging tools do.
if(CMAKE_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      set(_velk_dir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/velk\")
      if(IS_ABSOLUTE \"${CMAKE_INSTALL_LIBEXECDIR}\")
        set(_velk_dir \"${CMAKE_INSTALL_LIBEXECDIR}/velk\")
      endif()
      foreach(_velk_file velk velkclip.so velkprint.so)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                                \"\$ENV{DESTDIR}\${_velk_dir}/\${_velk_file}\" COMMAND_ERROR_IS_FATAL ANY)
      endforeach()
    endif()")
endif()
install(FILES ${VELK_MEDIA_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/velk)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${VELK_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${VELK_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/assets/icon.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME ${VELK_APP_ID}.svg)
# The PNGs are rendered from assets/icon.svg by packaging/make-icons.sh and
# kept in the repository, so building needs no SVG tools.
foreach(size IN LISTS VELK_ICON_SIZES)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/${size}/${VELK_APP_ID}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The launcher is written at install time, not at configure time: only then is
# the final prefix known (cmake --install --prefix overrides the configured one;
# cpack installs with CMAKE_INSTALL_PREFIX=/usr under a DESTDIR staging root,
# and DESTDIR never appears in the paths written). Each path goes into the
# script in single quotes, with every ' in it written as '\'', so no character
# in a prefix can make the shell do anything but cd and exec.
set(_velk_launcher_code [=[
  set(_velk_prefix "${CMAKE_INSTALL_PREFIX}")
  if(NOT IS_ABSOLUTE "${_velk_prefix}")
    message(FATAL_ERROR "The install prefix must be an absolute path, not '${_velk_prefix}'.")
  endif()
  set(_velk_quoted "")
  foreach(_velk_dir IN ITEMS [==[@CMAKE_INSTALL_DATADIR@/velk]==]
                             [==[@CMAKE_INSTALL_LIBEXECDIR@/velk/velk]==])
    if(NOT IS_ABSOLUTE "${_velk_dir}")
      set(_velk_dir "${_velk_prefix}/${_velk_dir}")
    endif()
    cmake_path(NORMAL_PATH _velk_dir)
    string(REPLACE "'" "'\\''" _velk_dir "${_velk_dir}")
    list(APPEND _velk_quoted "'${_velk_dir}'")
  endforeach()
  list(GET _velk_quoted 0 VELK_LAUNCH_DATADIR)
  list(GET _velk_quoted 1 VELK_LAUNCH_PROGRAM)
  configure_file([==[@PROJECT_SOURCE_DIR@/packaging/velk.in]==]
                 [==[@PROJECT_BINARY_DIR@/packaging/velk]==] @ONLY)
  set(_velk_bindir [==[@VELK_INSTALL_GAMESDIR@]==])
  if(NOT IS_ABSOLUTE "${_velk_bindir}")
    set(_velk_bindir "${_velk_prefix}/${_velk_bindir}")
  endif()
  file(INSTALL DESTINATION "${_velk_bindir}" TYPE PROGRAM
       FILES [==[@PROJECT_BINARY_DIR@/packaging/velk]==])
]=])
string(CONFIGURE "${_velk_launcher_code}" _velk_launcher_code @ONLY)
install(CODE "${_velk_launcher_code}")

# The manual page and the changelog go in compressed with gzip -9n (no name,
# no time stamp: the same bytes at every build), as Debian's tools do it;
# the copyright file is the licence in Debian's machine-readable form.
configure_file(${PROJECT_SOURCE_DIR}/packaging/velk.6.in ${PROJECT_BINARY_DIR}/packaging/velk.6 @ONLY)
set(_velk_gzip_code [=[
  foreach(_velk_pair IN ITEMS [==[@PROJECT_BINARY_DIR@/packaging/velk.6|@CMAKE_INSTALL_MANDIR@/man6]==]
                              [==[@PROJECT_BINARY_DIR@/packaging/changelog|@CMAKE_INSTALL_DOCDIR@]==])
    string(REPLACE "|" ";" _velk_pair "${_velk_pair}")
    list(GET _velk_pair 0 _velk_source)
    list(GET _velk_pair 1 _velk_dir)
    if(NOT IS_ABSOLUTE "${_velk_dir}")
      set(_velk_dir "${CMAKE_INSTALL_PREFIX}/${_velk_dir}")
    endif()
    cmake_path(GET _velk_source FILENAME _velk_name)
    set(_velk_gzdir [==[@PROJECT_BINARY_DIR@/packaging/gz]==])
    set(_velk_gz "${_velk_gzdir}/${_velk_name}.gz")
    file(MAKE_DIRECTORY "${_velk_gzdir}")
    execute_process(COMMAND gzip -9 -n -c "${_velk_source}" OUTPUT_FILE "${_velk_gz}"
                    RESULT_VARIABLE _velk_status)
    if(NOT _velk_status EQUAL 0)
      message(FATAL_ERROR "gzip ${_velk_source} failed")
    endif()
    file(INSTALL DESTINATION "${_velk_dir}" TYPE FILE FILES "${_velk_gz}"
         PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endforeach()
]=])
string(CONFIGURE "${_velk_gzip_code}" _velk_gzip_code @ONLY)
install(CODE "${_velk_gzip_code}")
install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Debian package. Shared-library dependencies come from dpkg-shlibdeps, for the
# game and for its modules (FFmpeg's libraries and Qt's audio output for
# clips, Qt Print Support for printing); what the game loads at run time
# without linking to it is listed by hand.

# The two font families the windows ask for, and Qt's German texts.
set(VELK_DEB_FONT_DEPENDS "fonts-liberation2, fonts-dejavu-core, qt6-translations-l10n")
# The X11 platform plugin is part of libqt6gui6; Wayland's is optional.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${VELK_DEB_FONT_DEPENDS}")

set(CPACK_PACKAGE_NAME velk)
set(CPACK_PACKAGE_CONTACT "${VELK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Rechenspiel für Kinder")
set(CPACK_PACKAGE_DESCRIPTION [[
Die Velk! ist ein Rechenspiel für Kinder: Entkomme aus der Burg des
Gespensts, klettere aus dem Schacht und gewinne das Rennen zum Schatz.
Jede Aufgabe wird gelöst, indem man das Ergebnis eintippt und die
Eingabetaste drückt.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELK_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_GENERATOR DEB)
# cpack packs the game as it is built and does not first build everything
# (the tests included); build the game before running cpack.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
