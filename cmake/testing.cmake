# vmx_add_gtest(NAME SOURCES a.cpp b.cpp LIBS x y [NETNS] [TIMEOUT s] [LABELS l])
# NETNS runs the whole test program in a private network namespace with only
# loopback up, so the fixed ports it binds never meet a real ADB server.
function(vmx_add_gtest name)
  cmake_parse_arguments(T "NETNS" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(T_NETNS)
    add_test(NAME ${name}
             COMMAND ${CMAKE_SOURCE_DIR}/tests/netns_run.sh $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
                       ENVIRONMENT "VMX_BUILD_DIR=${CMAKE_BINARY_DIR};VMX_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
