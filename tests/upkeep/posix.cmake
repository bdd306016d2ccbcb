# The upkeep suite on POSIX.

# Tests write their archives with libzip; the program reads them with its own reader.
# Debian's libzip CMake package names tools that are not installed.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::VMX_LIBZIP)
  pkg_check_modules(VMX_LIBZIP REQUIRED IMPORTED_TARGET GLOBAL libzip)
endif()

add_library(vmx_upkeep_test_support STATIC support.cpp stick.cpp)
target_link_libraries(vmx_upkeep_test_support PUBLIC GTest::gtest)

# Keys and signatures made at test time, for the tests that sign bytes of
# their own choosing.
find_package(OpenSSL REQUIRED)
add_library(vmx_upkeep_test_signer STATIC test_signer.cpp)
target_link_libraries(vmx_upkeep_test_signer PUBLIC OpenSSL::Crypto)

# Host label, checksums, release statements, workspace, unzip and the
# progress task: no network.
vmx_add_gtest(upkeep_local_test
  SOURCES host_os_test.cpp self_md5_test.cpp workspace_test.cpp unzip_bundle_test.cpp
          workspace_path_test.cpp zip_reader_test.cpp md5_test.cpp sha256_test.cpp
          release_statement_test.cpp release_judge_test.cpp
          download_status_test.cpp stick_test.cpp
  LIBS vmx_upkeep vmx_tool_archive vmx_upkeep_test_support vmx_upkeep_test_signer
       PkgConfig::VMX_LIBZIP
  THREADS TIMEOUT 120)

vmx_add_gtest(upkeep_signature_vectors_test
  SOURCES signature_vectors_test.cpp
  LIBS vmx_upkeep vmx_tool_archive)
set_property(TEST upkeep_signature_vectors_test APPEND PROPERTY FIXTURES_REQUIRED signature_vectors)
set_property(TEST upkeep_signature_vectors_test APPEND PROPERTY
             ENVIRONMENT "VMX_SIGNATURE_VECTORS=${UPKEEP_SIGNATURE_VECTORS}")

# The HTTPS tests talk to a loopback server with certificates from a test CA
# made at build time. The program is built a second time for them, with the
# update server at 127.0.0.1:18443 and the test CA trusted beside the
# system store; the fixed port is why they run in their own network namespace.
set(UPKEEP_TEST_PORT 18443)

# Debian's interpreter starts fastest; version-manager shims take far longer.
find_program(UPKEEP_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT UPKEEP_PYTHON)
  find_program(UPKEEP_PYTHON NAMES python3 REQUIRED)
endif()

vmx_https_library(vmx_https_testhost ${UPKEEP_CERT_DIR}/ca.pem)
vmx_upkeep_library(vmx_upkeep_testhost HOST "127.0.0.1:${UPKEEP_TEST_PORT}"
                   HTTPS vmx_https_testhost)
# The same with the test update key: the build that takes only signed updates.
vmx_upkeep_library(vmx_upkeep_testhost_signed HOST "127.0.0.1:${UPKEEP_TEST_PORT}"
                   HTTPS vmx_https_testhost
                   KEY_POINT ${UPKEEP_UPDATE_KEY_POINT} RELEASE ${UPKEEP_RUNNING_RELEASE})

vmx_add_gtest(upkeep_https_test
  SOURCES remote_md5_test.cpp self_updater_test.cpp update_server.cpp
          ${CMAKE_SOURCE_DIR}/tests/common/https_setup.cpp
  LIBS vmx_upkeep_testhost vmx_tool_archive vmx_upkeep_test_support
  NETNS THREADS
  TIMEOUT 120)
target_compile_definitions(upkeep_https_test PRIVATE
  UPKEEP_CERT_DIR="${UPKEEP_CERT_DIR}" VMX_TEST_PORT=${UPKEEP_TEST_PORT}
  UPKEEP_SERVER_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/https_server.py"
  UPKEEP_PYTHON="${UPKEEP_PYTHON}")
add_dependencies(upkeep_https_test upkeep_test_certs)
vmx_test_certs(upkeep_https_test)

# The test CAs themselves: loopback names alone, two days, no key left.
add_test(NAME upkeep_make_certs_test
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/make_certs_test.sh
                 ${CMAKE_CURRENT_SOURCE_DIR}/make_certs.sh)

vmx_add_gtest(upkeep_signed_update_test
  SOURCES signed_update_test.cpp update_server.cpp ${CMAKE_SOURCE_DIR}/tests/common/https_setup.cpp
  LIBS vmx_upkeep_testhost_signed vmx_tool_archive vmx_upkeep_test_support
       vmx_upkeep_test_signer
  NETNS
  TIMEOUT 120)
target_compile_definitions(upkeep_signed_update_test PRIVATE
  UPKEEP_CERT_DIR="${UPKEEP_CERT_DIR}" VMX_TEST_PORT=${UPKEEP_TEST_PORT}
  UPKEEP_SERVER_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/https_server.py"
  UPKEEP_PYTHON="${UPKEEP_PYTHON}"
  UPKEEP_UPDATE_KEY="${UPKEEP_UPDATE_KEY_DIR}/update-key.pem"
  UPKEEP_RUNNING_RELEASE=${UPKEEP_RUNNING_RELEASE})
add_dependencies(upkeep_signed_update_test upkeep_test_certs)
vmx_test_certs(upkeep_signed_update_test)

# The same library linked with another archive, as the end-to-end build does.
add_executable(upkeep_fake_adb fake_adb.cpp)
vmx_tool_zip(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/swap_tools.zip TARGET upkeep_swap_zip
  MEMBERS adb $<TARGET_FILE:upkeep_fake_adb>
          notes.txt ${CMAKE_CURRENT_SOURCE_DIR}/make_certs.sh
  DEPENDS upkeep_fake_adb)
vmx_tool_archive_library(NAME upkeep_swap_archive ZIP ${CMAKE_CURRENT_BINARY_DIR}/swap_tools.zip
                         DEPENDS upkeep_swap_zip)
vmx_add_gtest(upkeep_archive_swap_test
  SOURCES archive_swap_test.cpp
  LIBS vmx_upkeep upkeep_swap_archive vmx_upkeep_test_support)
target_compile_definitions(upkeep_archive_swap_test PRIVATE
  UPKEEP_NOTES_FILE="${CMAKE_CURRENT_SOURCE_DIR}/make_certs.sh")

# The workspace steps as a second user runs them (started through setpriv),
# with a small archive whose members stand for the tools.
vmx_tool_zip(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/probe_tools.zip TARGET upkeep_probe_zip
  MEMBERS adb $<TARGET_FILE:upkeep_fake_adb>
          aapt ${CMAKE_CURRENT_SOURCE_DIR}/make_certs.sh
  DEPENDS upkeep_fake_adb)
vmx_tool_archive_library(NAME upkeep_probe_archive ZIP ${CMAKE_CURRENT_BINARY_DIR}/probe_tools.zip
                         DEPENDS upkeep_probe_zip)
add_executable(upkeep_workspace_probe workspace_probe.cpp)
target_link_libraries(upkeep_workspace_probe PRIVATE vmx_upkeep upkeep_probe_archive)
add_dependencies(upkeep_local_test upkeep_workspace_probe)
target_compile_definitions(upkeep_local_test PRIVATE
  WORKSPACE_PROBE="$<TARGET_FILE:upkeep_workspace_probe>"
  FAKE_ADB="$<TARGET_FILE:upkeep_fake_adb>"
  PROBE_NOTES_FILE="${CMAKE_CURRENT_SOURCE_DIR}/make_certs.sh")
