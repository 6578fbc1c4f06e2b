# lf_add_gtest(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
# One GoogleTest executable, its cases registered with CTest one by one. The label
# "threads" marks a test that runs more than one thread; the target threaded_tests builds
# exactly those (for the ThreadSanitizer build).
function(lf_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  if(ARG_LABELS)
    # The labels go on every discovered case once ctest has read the case list (passed to
    # the discovery itself, only the first of several labels would survive).
    set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${labels_file}
      "if(DEFINED ${name}_TESTS)\n"
      "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
  endif()
  if("threads" IN_LIST ARG_LABELS)
    set_property(GLOBAL APPEND PROPERTY LF_THREADED_TESTS ${name})
  endif()
endfunction()

# After every folder is added: the target that builds the tests labelled "threads".
function(lf_add_threaded_tests_target)
  get_property(tests GLOBAL PROPERTY LF_THREADED_TESTS)
  add_custom_target(threaded_tests DEPENDS ${tests})
endfunction()
