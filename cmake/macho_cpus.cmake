# vmx_macho_cpus(<file> <cpus var> <kind var>)
#   What kind of executable <file> is, from its first bytes: <kind> is
#   "Mach-O" (a thin file or a universal one), "ELF", "PE" or "unknown", and
#   <cpus> lists the processors of a Mach-O file's slices (arm64, x86_64,
#   i386, arm, ppc, ppc64 or cpu-<number>), empty for any other kind. Only
#   64-bit slices name arm64 and x86_64: a 32-bit file says i386 or arm.
include_guard(GLOBAL)

# The unsigned 32-bit number of <hex> (8 digits, most significant first).
function(_vmx_hex32 hex out)
  math(EXPR n "0x${hex}" OUTPUT_FORMAT DECIMAL)
  set(${out} ${n} PARENT_SCOPE)
endfunction()

# Little-endian 8 hex digits in reading order, reversed byte by byte.
function(_vmx_swap32 hex out)
  string(SUBSTRING "${hex}" 0 2 b0)
  string(SUBSTRING "${hex}" 2 2 b1)
  string(SUBSTRING "${hex}" 4 2 b2)
  string(SUBSTRING "${hex}" 6 2 b3)
  set(${out} "${b3}${b2}${b1}${b0}" PARENT_SCOPE)
endfunction()

function(_vmx_cpu_name type_hex out)
  set(names 01000007 x86_64 0100000c arm64 00000007 i386 0000000c arm 00000012 ppc 01000012 ppc64)
  list(FIND names "${type_hex}" at)
  if(at GREATER_EQUAL 0)
    math(EXPR at "${at} + 1")
    list(GET names ${at} name)
  else()
    _vmx_hex32(${type_hex} n)
    set(name "cpu-${n}")
  endif()
  set(${out} ${name} PARENT_SCOPE)
endfunction()

function(vmx_macho_cpus file cpus_var kind_var)
  set(cpus)
  set(kind unknown)
  file(READ "${file}" head LIMIT 8 HEX)
  string(TOLOWER "${head}" head)
  string(LENGTH "${head}" n)
  if(n LESS 16)
    # Too short for any executable.
  elseif(head MATCHES "^(cffaedfe|cefaedfe)")
    # A thin Mach-O file, little-endian as on every Mac since PowerPC.
    set(kind Mach-O)
    string(SUBSTRING "${head}" 8 8 type)
    _vmx_swap32(${type} type)
    _vmx_cpu_name(${type} cpu)
    list(APPEND cpus ${cpu})
  elseif(head MATCHES "^cafebab[ef]")
    # A universal file: big-endian count, then one record per slice (20
    # bytes, 32 with 64-bit offsets). A Java class starts alike, with a
    # count far above any universal file's.
    string(SUBSTRING "${head}" 8 8 count)
    _vmx_hex32(${count} count)
    if(head MATCHES "^cafebabf")
      set(size 32)
    else()
      set(size 20)
    endif()
    if(count GREATER 0 AND count LESS 32)
      set(kind Mach-O)
      math(EXPR last "${count} - 1")
      foreach(i RANGE 0 ${last})
        math(EXPR at "8 + ${i} * ${size}")
        file(READ "${file}" type OFFSET ${at} LIMIT 4 HEX)
        string(TOLOWER "${type}" type)
        string(LENGTH "${type}" got)
        if(NOT got EQUAL 8)
          # Cut short: not a file that could run.
          set(kind unknown)
          set(cpus)
          break()
        endif()
        _vmx_cpu_name(${type} cpu)
        list(APPEND cpus ${cpu})
      endforeach()
    endif()
  elseif(head MATCHES "^7f454c46")
    set(kind ELF)
  elseif(head MATCHES "^4d5a")
    set(kind PE)
  endif()
  set(${cpus_var} ${cpus} PARENT_SCOPE)
  set(${kind_var} ${kind} PARENT_SCOPE)
endfunction()
