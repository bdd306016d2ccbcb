# vmx_add_gtest(NAME SOURCES a.cpp b.cpp LIBS x y [NETNS] [IPV6_FIRST] [THREADS]
#               [TIMEOUT s] [LABELS l])
# NETNS runs the whole test program in a private network namespace with only
# loopback up (scripts/private-run), so the fixed ports it binds never meet a
# real ADB server; run any other way, the program fails at start. A cross
# build's emulator (Wine) runs every test program so. IPV6_FIRST (which
# implies NETNS) runs it where "localhost" resolves to ::1 first, as on
# Windows (tests/common/localhost-ipv6-first). THREADS: the program or the
# test starts threads that meet in shared records; vmx_threads_test below.
set(VMX_PRIVATE_RUN ${CMAKE_SOURCE_DIR}/scripts/private-run)

# Under Wine every test needs the Wine prefix: one made at the start of each
# test run (about 12 s), ended with it.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME wine_prefix COMMAND ${VMX_PRIVATE_RUN} --new-prefix ${VMX_WINE_PREFIX})
  add_test(NAME wine_prefix_end COMMAND ${VMX_PRIVATE_RUN} --end-prefix ${VMX_WINE_PREFIX})
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 180)
  set_tests_properties(wine_prefix_end PROPERTIES FIXTURES_CLEANUP wine)
endif()

# vmx_wine_test(NAME...): marks tests that run under Wine as needing the prefix.
function(vmx_wine_test)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set_property(TEST ${ARGN} APPEND PROPERTY FIXTURES_REQUIRED wine)
  endif()
endfunction()

# vmx_test_certs(NAME...): marks tests that serve HTTPS with the test CA
# (tests/upkeep/make_certs.sh), whose certificates the test run renews.
function(vmx_test_certs)
  set_property(TEST ${ARGN} APPEND PROPERTY FIXTURES_REQUIRED test_certs)
endfunction()

# vmx_threads_test(TEST PROGRAM...): a test whose programs start threads
# that meet in shared records, which scripts/test runs again under
# ThreadSanitizer: the label "threads" (ctest -L threads), and its programs
# built by the target vmx_threads_tests.
add_custom_target(vmx_threads_tests)
function(vmx_threads_test test)
  set_property(TEST ${test} APPEND PROPERTY LABELS threads)
  add_dependencies(vmx_threads_tests ${ARGN})
endfunction()

function(vmx_add_gtest name)
  cmake_parse_arguments(T "NETNS;IPV6_FIRST;THREADS" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  set(inside "")
  if(T_IPV6_FIRST)
    set(T_NETNS TRUE)
    set(inside ${CMAKE_SOURCE_DIR}/tests/common/localhost-ipv6-first)
  endif()
  if(T_NETNS AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    # Outside such a namespace the program fails before its first test.
    list(APPEND T_SOURCES ${CMAKE_SOURCE_DIR}/tests/common/private_netns_check.cpp)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # ThreadSanitizer slows a program several times over (scripts/test).
  if(VMX_SANITIZE MATCHES "thread")
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 2")
  endif()
  if(T_NETNS AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    add_test(NAME ${name} COMMAND ${VMX_PRIVATE_RUN} ${inside} $<TARGET_FILE:${name}>)
  elseif(inside)
    # The emulator's private run, the program started by the wrapper (which
    # runs a Windows program with Wine).
    set(run ${CMAKE_CROSSCOMPILING_EMULATOR})
    list(REMOVE_ITEM run --exe)
    add_test(NAME ${name} COMMAND ${run} ${inside} $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
                       ENVIRONMENT "VMX_BUILD_DIR=${CMAKE_BINARY_DIR};VMX_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
  if(T_THREADS)
    vmx_threads_test(${name} ${name})
  endif()
  vmx_wine_test(${name})
endfunction()

# vmx_platform_tests(): the test registrations of the calling folder that
# apply to this build, chosen as vmx_platform_sources chooses sources:
# <dir>.cmake beside its CMakeLists.txt for each folder in
# VMX_PLATFORM_DIRS (posix.cmake, linux.cmake, windows.cmake, ...).
function(vmx_platform_tests)
  foreach(dir ${VMX_PLATFORM_DIRS})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}.cmake)
      include(${CMAKE_CURRENT_SOURCE_DIR}/${dir}.cmake)
    endif()
  endforeach()
endfunction()
