# The guard under test here is the POSIX terminal's.
target_sources(ui_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/app_test.cpp)
