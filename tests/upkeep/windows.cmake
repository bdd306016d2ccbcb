# The upkeep suite on Windows (under Wine here). libzip and the POSIX
# helpers of the Linux suite are not there: the archive tests build their
# zips with zlib in the test itself.
vmx_add_gtest(upkeep_local_test
  SOURCES workspace_path_test.cpp zip_reader_test.cpp md5_test.cpp sha256_test.cpp
          release_statement_test.cpp
  LIBS vmx_upkeep vmx_tool_archive
  TIMEOUT 120)

# CNG's signature check against the known answers openssl made for this run.
vmx_add_gtest(upkeep_signature_vectors_test
  SOURCES signature_vectors_test.cpp
  LIBS vmx_upkeep vmx_tool_archive)
set_property(TEST upkeep_signature_vectors_test APPEND PROPERTY FIXTURES_REQUIRED signature_vectors)
set_property(TEST upkeep_signature_vectors_test APPEND PROPERTY
             ENVIRONMENT "VMX_SIGNATURE_VECTORS=${UPKEEP_SIGNATURE_VECTORS}")

# The update steps against the loopback server at localhost:18443 (Wine's
# WinHTTP matches only a certificate's DNS names). The probe is the program's
# update path built with that server; the test runs copies of it.
vmx_upkeep_library(vmx_upkeep_testhost HOST "localhost:18443" HTTPS vmx_https)
# With the test update key, for the whole runs under Wine (tests/vmxuninstaller).
vmx_upkeep_library(vmx_upkeep_testhost_signed HOST "localhost:18443" HTTPS vmx_https
                   KEY_POINT ${UPKEEP_UPDATE_KEY_POINT} RELEASE ${UPKEEP_RUNNING_RELEASE})
add_executable(upkeep_update_probe windows_update_probe.cpp)
target_link_libraries(upkeep_update_probe PRIVATE vmx_upkeep_testhost vmx_tool_archive)

add_executable(upkeep_update_test windows_update_test.cpp)
target_link_libraries(upkeep_update_test PRIVATE vmx_upkeep vmx_windows_test_support
                      GTest::gtest GTest::gtest_main)
add_dependencies(upkeep_update_test upkeep_update_probe upkeep_test_certs)
add_test(NAME upkeep_update_test
         COMMAND ${VMX_PRIVATE_RUN} sh ${CMAKE_CURRENT_SOURCE_DIR}/windows_update_run.sh
                 ${UPKEEP_CERT_DIR}
                 ${CMAKE_CURRENT_SOURCE_DIR}/https_server.py
                 ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:upkeep_update_test>)
set_tests_properties(upkeep_update_test PROPERTIES TIMEOUT 180)
vmx_wine_test(upkeep_update_test)
vmx_test_certs(upkeep_update_test)

# DLLs named like system DLLs that Windows does not keep on its known list,
# for the test that leaves them beside the program; in a folder of their
# own, away from the test programs.
foreach(dll winhttp bcrypt)
  add_library(planted_${dll} SHARED planted_dll.cpp planted_${dll}.def)
  set_target_properties(planted_${dll} PROPERTIES OUTPUT_NAME ${dll} PREFIX ""
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/planted
                        ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/planted)
  target_link_options(planted_${dll} PRIVATE -static)
  add_dependencies(upkeep_update_test planted_${dll})
endforeach()
