# cmake -DADB=<adb> -DOUTPUT=<zip> -DSTAGE=<dir> -P debian_tool_zip.cmake
cmake_policy(VERSION 3.25)
# Packs adb with the Android libraries it loads and libusb, flat, deflated.
set(android_libs /usr/lib/x86_64-linux-gnu/android/)

execute_process(COMMAND ldd ${ADB} OUTPUT_VARIABLE deps RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ldd ${ADB} failed")
endif()

file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
file(COPY_FILE ${ADB} ${STAGE}/adb)
set(members adb)

string(REPLACE "\n" ";" lines "${deps}")
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*([^ \t]+) => ([^ \t]+)")
    set(name ${CMAKE_MATCH_1})
    set(path ${CMAKE_MATCH_2})
    string(FIND "${path}" "${android_libs}" at)
    if(at EQUAL 0 OR name STREQUAL "libusb-1.0.so.0")
      # Links are followed: the member is the library file itself.
      file(COPY_FILE ${path} ${STAGE}/${name})
      list(APPEND members ${name})
    endif()
  endif()
endforeach()

if(NOT "libusb-1.0.so.0" IN_LIST members)
  message(FATAL_ERROR "adb does not load libusb-1.0.so.0 as expected")
endif()

file(REMOVE ${OUTPUT})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUTPUT} --format=zip ${members}
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "packing ${OUTPUT} failed")
endif()
file(REMOVE_RECURSE ${STAGE})
