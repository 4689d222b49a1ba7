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
