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
