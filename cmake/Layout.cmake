# lf_add_child_dirs(): adds every direct subfolder that has a CMakeLists.txt, so that each
# tool, suite, benchmark or fuzz target keeps its build in its own folder.
function(lf_add_child_dirs)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
