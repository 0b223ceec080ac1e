include(GoogleTest)

# quintar_add_test(NAME SOURCES src... LIBS lib... [GUI])
# One GoogleTest executable, registered with CTest test by test. GUI tests get
# a QApplication and run on Qt's offscreen platform; core tests get a
# QCoreApplication. POSTGRES tests share the suite's PostgreSQL server
# (tests/support/postgres_server.h), which CTest starts before them.
function(quintar_add_test name)
  cmake_parse_arguments(ARG "GUI;POSTGRES" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${QUINTAR_WARNINGS})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} quintar_testsupport GTest::gtest)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} quintar_testsupport_core GTest::gtest)
  endif()
  target_compile_definitions(${name} PRIVATE QUINTAR_TEST_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures/")
  set(properties "")
  if(ARG_POSTGRES)
    target_link_libraries(${name} PRIVATE quintar_testpostgres)
    set(properties FIXTURES_REQUIRED postgres)
  endif()
  if(properties)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
  # The environment is set once the tests are known: gtest_discover_tests
  # passes its PROPERTIES through a flat list, which splits an ENVIRONMENT
  # list so that only its first entry arrives. No test reaches the user's own
  # data folder by accident.
  set(environment "QT_QPA_PLATFORM=offscreen" "QT_LOGGING_RULES=qt.qpa.*=false"
                  "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/tests/xdg-data")
  set(environment_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
  file(WRITE "${environment_file}"
       "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${environment}]==])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${environment_file}")
endfunction()
