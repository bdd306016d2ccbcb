# vmx_add_gtest(NAME SOURCES a.cpp b.cpp LIBS x y [NETNS] [TIMEOUT s] [LABELS l])
# NETNS runs the whole test program in a private network namespace with only
# loopback up, so the fixed ports it binds never meet a real ADB server; run
# any other way, the program fails at start. A cross build's tests run through
# CMAKE_CROSSCOMPILING_EMULATOR.
function(vmx_add_gtest name)
  cmake_parse_arguments(T "NETNS" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(T_NETNS)
    # Outside such a namespace the program fails before its first test.
    list(APPEND T_SOURCES ${CMAKE_SOURCE_DIR}/tests/common/private_netns_check.cpp)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(T_NETNS)
    # A cross build's emulator (Wine) runs inside the namespace too.
    add_test(NAME ${name}
             COMMAND ${CMAKE_SOURCE_DIR}/tests/netns_run.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
                     $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
                       ENVIRONMENT "VMX_BUILD_DIR=${CMAKE_BINARY_DIR};VMX_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
