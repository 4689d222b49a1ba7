# SPDX-License-Identifier: GPL-3.0-or-later
# Debian's build flags, as dpkg-buildflags gives them with every hardening
# feature on: the stack protector, _FORTIFY_SOURCE, format-string errors and
# full RELRO with immediate binding. Every build on a system with dpkg takes
# them, so the game that is played, tested and packaged is the same program.
# The build type still chooses optimisation and debug information (the
# flags' own -O and -g are left out), and _FORTIFY_SOURCE, which needs the
# optimiser, is left out of builds without it. The checked build (sanitizers)
# takes none of them.
#
# Flags from the environment (DEB_CXXFLAGS_APPEND, DEB_BUILD_MAINT_OPTIONS and
# so on) reach dpkg-buildflags as usual; -DVELK_DPKG_BUILDFLAGS=OFF turns the
# whole thing off.

option(VELK_DPKG_BUILDFLAGS "Build with Debian's flags from dpkg-buildflags (hardening)" ON)
find_program(VELK_DPKG_BUILDFLAGS_PROGRAM dpkg-buildflags)
mark_as_advanced(VELK_DPKG_BUILDFLAGS_PROGRAM)

function(velk_dpkg_buildflags kind out)
  set(maint "$ENV{DEB_BUILD_MAINT_OPTIONS}")
  if(NOT maint MATCHES "hardening=")
    string(STRIP "${maint} hardening=+all" maint)
  endif()
  # dpkg-buildflags maps the folder it runs in to "." in debug information.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=${maint}"
            ${VELK_DPKG_BUILDFLAGS_PROGRAM} --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-(O.*|g.*)$")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

if(VELK_DPKG_BUILDFLAGS AND VELK_DPKG_BUILDFLAGS_PROGRAM AND NOT VELK_SANITIZE
   AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  velk_dpkg_buildflags(CPPFLAGS velk_cppflags)
  velk_dpkg_buildflags(CXXFLAGS velk_cxxflags)
  velk_dpkg_buildflags(LDFLAGS velk_ldflags)
  foreach(flag IN LISTS velk_cppflags)
    if(flag MATCHES "^-D_FORTIFY_SOURCE")
      add_compile_options("$<$<NOT:$<CONFIG:Debug>>:${flag}>")
    else()
      add_compile_options("${flag}")
    endif()
  endforeach()
  add_compile_options(${velk_cxxflags})
  add_link_options(${velk_ldflags})
  message(STATUS "dpkg-buildflags: ${velk_cppflags} ${velk_cxxflags} ${velk_ldflags}")
endif()
