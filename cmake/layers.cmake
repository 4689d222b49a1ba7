# SPDX-License-Identifier: GPL-3.0-or-later
# The game's layers, from the bottom: the desktop layer (toolkit/), the
# components, the screens and the program (app/). Each is a library whose
# sources include "<folder>/<header>.h" and see only their own folder and the
# folders of the layers below them, so an include against the layering fails
# to compile.
#
# A layer's include root is a folder of the build tree holding one entry: a
# link named like the layer's source folder. Where the file system cannot
# make links, the root holds a forwarding header for each of the layer's
# headers instead (listed again at every configure).

# velk_layer_root(<target> <folder>): gives the target its layer's root as its
# public include folder; the layers above see it through target_link_libraries.
function(velk_layer_root target folder)
  velk_layer_root_dir(root ${folder})
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# velk_layer_root_dir(<variable> <folder>): makes the root of a layer's folder
# and stores its path in the variable.
function(velk_layer_root_dir variable folder)
  set(root ${PROJECT_BINARY_DIR}/layers/${folder})
  cmake_path(GET CMAKE_CURRENT_FUNCTION_LIST_DIR PARENT_PATH game)
  set(source ${game}/${folder})
  if(NOT IS_SYMLINK ${root}/${folder} AND NOT IS_DIRECTORY ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${source} ${root}/${folder} RESULT linked SYMBOLIC)
    if(NOT linked EQUAL 0)
      file(MAKE_DIRECTORY ${root}/${folder})
    endif()
  endif()
  if(NOT IS_SYMLINK ${root}/${folder})
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${source} ${source}/*.h)
    foreach(header IN LISTS headers)
      file(CONFIGURE OUTPUT ${root}/${folder}/${header}
        CONTENT "#include \"${source}/${header}\"\n")
    endforeach()
  endif()
  set(${variable} ${root} PARENT_SCOPE)
endfunction()

# velk_module_edge(<variable> <module> <header>): makes the include root of a
# module the game loads at run time and stores its path in the variable. Of
# the game's headers the root holds one: the module's edge, by its path from
# the source root (a link to it, or a forwarding header where the file system
# cannot make links).
function(velk_module_edge variable module header)
  set(edge ${PROJECT_BINARY_DIR}/layers/${module}-edge)
  cmake_path(GET CMAKE_CURRENT_FUNCTION_LIST_DIR PARENT_PATH game)
  cmake_path(GET header PARENT_PATH folder)
  if(NOT EXISTS ${edge}/${header})
    file(MAKE_DIRECTORY ${edge}/${folder})
    file(CREATE_LINK ${game}/${header} ${edge}/${header} RESULT linked SYMBOLIC)
    if(NOT linked EQUAL 0)
      file(CONFIGURE OUTPUT ${edge}/${header} CONTENT "#include \"${game}/${header}\"\n")
    endif()
  endif()
  set(${variable} ${edge} PARENT_SCOPE)
endfunction()
