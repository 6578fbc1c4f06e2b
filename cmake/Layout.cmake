# lf_add_child_dirs(): adds every direct subfolder that has a CMakeLists.txt, so that each
# tool, suite, benchmark or fuzz target keeps its build in its own folder. Under tools/ the
# build folder is named "<tool>.build", so that the tool's executable itself can be
# build/tools/<tool>.
function(lf_add_child_dirs)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  get_filename_component(here ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      if(here STREQUAL "tools")
        get_filename_component(name ${child} NAME)
        add_subdirectory(${child} ${CMAKE_CURRENT_BINARY_DIR}/${name}.build)
      else()
        add_subdirectory(${child})
      endif()
    endif()
  endforeach()
endfunction()

# Where an installed copy keeps its files (GNU layout under CMAKE_INSTALL_PREFIX). The
# programs find their data folder relative to their own folder, so that the same build
# works from the build tree (build/samples) and from the install prefix.
include(GNUInstallDirs)
set(LF_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/lumaflash)
set(LF_BUILD_DATA_DIR ${CMAKE_BINARY_DIR}/samples)
# The same two folders relative to the programs' folders (<prefix>/bin; build/tools and
# build/app), as the programs look them up.
file(RELATIVE_PATH LF_INSTALLED_DATA_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${LF_DATA_INSTALL_DIR})
file(RELATIVE_PATH LF_BUILD_DATA_FROM_BIN ${CMAKE_BINARY_DIR}/tools ${LF_BUILD_DATA_DIR})
set(LF_DATA_FOLDER_DEFINITIONS LF_INSTALLED_DATA_FOLDER="${LF_INSTALLED_DATA_FROM_BIN}"
    LF_BUILD_TREE_DATA_FOLDER="${LF_BUILD_DATA_FROM_BIN}")
