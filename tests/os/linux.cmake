# Stands in for systemd-inhibit where the tests keep Linux awake.
target_compile_definitions(os_test PRIVATE
  VMX_FAKE_SYSTEMD_INHIBIT="${CMAKE_SOURCE_DIR}/tests/common/fake_systemd_inhibit.sh")
