# SPDX-License-Identifier: GPL-3.0-or-later
# Compiles through ccache where it is installed, so that a build from nothing
# (a fresh clone, another build folder) takes the objects an earlier build
# made from the same sources and flags. Paths under the source folder are
# hashed relative to the build folder and the working folder is not hashed,
# so two clones in different places share their results; the cache lives in
# ccache's own place under the home folder and is kept to a bounded size.
option(VELK_CCACHE "Compile through ccache when it is installed" ON)
if(VELK_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(VELK_CCACHE_PROGRAM ccache)
  if(VELK_CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env
        CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=2G
        ${VELK_CCACHE_PROGRAM})
  endif()
endif()
