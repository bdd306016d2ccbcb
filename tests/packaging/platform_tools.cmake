# vmx_fake_zip(<zip> <member>...): a zip whose members hold their own names,
# laid out like the archives the build is given.
function(vmx_fake_zip zip)
  get_filename_component(stage "${zip}.stage" ABSOLUTE)
  file(REMOVE_RECURSE ${stage} ${zip})
  foreach(m IN LISTS ARGN)
    file(WRITE ${stage}/${m} "${m}\n")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip ${ARGN}
                  WORKING_DIRECTORY ${stage} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot make ${zip}")
  endif()
  file(REMOVE_RECURSE ${stage})
endfunction()

# What Android publishes for Windows, in small: the ADB tools beside other
# programs, a DLL an older adb.exe loads beside itself, notices, and a DLL
# in a subfolder that adb.exe never loads.
set(VMX_PLATFORM_TOOLS_MEMBERS
    platform-tools/adb.exe platform-tools/AdbWinApi.dll platform-tools/AdbWinUsbApi.dll
    platform-tools/libwinpthread-1.dll platform-tools/fastboot.exe platform-tools/sqlite3.exe
    platform-tools/NOTICE.txt platform-tools/source.properties
    platform-tools/lib64/libc++.dll)

# vmx_bytes_file(<file> <hex>): a file of exactly the bytes <hex> spells.
function(vmx_bytes_file file hex)
  string(REGEX REPLACE "([0-9a-fA-F][0-9a-fA-F])" "\\\\x\\1" escaped "${hex}")
  get_filename_component(dir "${file}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  execute_process(COMMAND printf "${escaped}" OUTPUT_FILE ${file} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot write ${file}")
  endif()
endfunction()

# vmx_adb_zip(<zip> <adb member> <hex>): a zip like Android's for macOS in
# small, its adb the bytes <hex> spells, beside tools the build never takes.
function(vmx_adb_zip zip member hex)
  get_filename_component(stage "${zip}.stage" ABSOLUTE)
  file(REMOVE_RECURSE ${stage} ${zip})
  vmx_bytes_file(${stage}/${member} "${hex}")
  get_filename_component(dir "${member}" DIRECTORY)
  set(others)
  foreach(other fastboot NOTICE.txt)
    if(dir)
      set(other ${dir}/${other})
    endif()
    file(WRITE ${stage}/${other} "${other}\n")
    list(APPEND others ${other})
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip ${member} ${others}
                  WORKING_DIRECTORY ${stage} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot make ${zip}")
  endif()
  file(REMOVE_RECURSE ${stage})
endfunction()

# The first bytes of executables, as the build reads them, in 32-bit words:
# Mach-O files thin (little-endian header: magic, CPU, subtype, file type)
# and universal (big-endian count, then per slice CPU, subtype, offset,
# size, alignment; 64-bit offsets and sizes in the second form), and the
# headers of other systems.
function(vmx_hex out)
  string(REPLACE ";" "" hex "${ARGN}")
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()
vmx_hex(VMX_MACHO_THIN_ARM64 cffaedfe 0c000001 00000000 02000000 10000000)
vmx_hex(VMX_MACHO_THIN_X86_64 cffaedfe 07000001 03000000 02000000 10000000)
vmx_hex(VMX_MACHO_THIN_I386 cefaedfe 07000000 03000000 02000000 10000000)
vmx_hex(VMX_MACHO_UNIVERSAL cafebabe 00000002
        0100000c 00000000 00004000 00001000 0000000e
        01000007 00000003 00008000 00001000 0000000c)
vmx_hex(VMX_MACHO_UNIVERSAL64_ARM64 cafebabf 00000001
        0100000c 00000000 00000000 00004000 00000000 00001000 0000000e 00000000)
vmx_hex(VMX_MACHO_UNIVERSAL_OLD cafebabe 00000002
        00000007 00000003 00001000 00001000 0000000c
        00000012 00000000 00002000 00001000 0000000c)
# Two slices promised, the second record cut short.
vmx_hex(VMX_MACHO_UNIVERSAL_CUT cafebabe 00000002
        0100000c 00000000 00004000 00001000 0000000e 0100)
# A Java class file starts like a universal file (its version where the
# count would be).
string(REPEAT "00" 1100 zeros)
vmx_hex(VMX_JAVA_CLASS cafebabe 00000034 00100700 02 ${zeros})
vmx_hex(VMX_ELF_X86_64 7f454c46 02010100 00000000 00000000 02003e00)
vmx_hex(VMX_PE 4d5a9000 03000000 04000000 ffff0000)
