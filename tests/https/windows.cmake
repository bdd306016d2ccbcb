# The WinHTTP client against the loopback update server. Wine's WinHTTP
# trusts the host's CA bundle, so the private run trusts the test CA in its
# own mount namespace (and has a private network namespace for the ports).
# The test CA is the upkeep tests' (tests/upkeep).
set(HTTPS_CERT_DIR ${CMAKE_BINARY_DIR}/tests/upkeep/certs)

add_executable(https_windows_test windows_client_test.cpp ${CMAKE_SOURCE_DIR}/tests/common/https_setup.cpp)
target_link_libraries(https_windows_test PRIVATE vmx_https GTest::gtest GTest::gtest_main)
add_dependencies(https_windows_test upkeep_test_certs)
add_test(NAME https_windows_test
         COMMAND ${VMX_PRIVATE_RUN} --ca ${HTTPS_CERT_DIR}
                 sh ${CMAKE_CURRENT_SOURCE_DIR}/windows_client_run.sh ${HTTPS_CERT_DIR}
                 ${CMAKE_SOURCE_DIR}/tests/upkeep/https_server.py
                 ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:https_windows_test>)
set_tests_properties(https_windows_test PROPERTIES TIMEOUT 120)
vmx_wine_test(https_windows_test)
vmx_test_certs(https_windows_test)
