# The update key a program carries: read from a PEM file of the public key
# (SubjectPublicKeyInfo, as `openssl pkey -pubout` writes it), which must be
# an ECDSA key on P-256. The program embeds the key's point.
include_guard(GLOBAL)

# The DER prefix of every P-256 public key: the algorithm and curve, then
# the BIT STRING that holds the 65-byte uncompressed point.
set(VMX_P256_SPKI_PREFIX "3059301306072a8648ce3d020106082a8648ce3d030107034200")

# vmx_update_key_point(<out> <pem file>): <out> is the point as 130
# lower-case hexadecimal digits; a file that is no such key stops the
# configure.
function(vmx_update_key_point out file)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "Update key ${file}: no such file")
  endif()
  file(READ "${file}" pem)
  string(REGEX MATCH "-----BEGIN PUBLIC KEY-----\r?\n([A-Za-z0-9+/=\r\n]+)-----END PUBLIC KEY-----"
         block "${pem}")
  if(NOT block)
    message(FATAL_ERROR "Update key ${file}: no PEM public key in it (it must be the public half, "
                        "e.g. update-key.pub.pem from scripts/package new-key)")
  endif()
  string(REGEX REPLACE "[\r\n]" "" b64 "${CMAKE_MATCH_1}")
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  set(hex "")
  set(acc 0)
  set(bits 0)
  string(LENGTH "${b64}" n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE ${last})
    string(SUBSTRING "${b64}" ${i} 1 c)
    if(c STREQUAL "=")
      break()
    endif()
    string(FIND "${alphabet}" "${c}" v)
    math(EXPR acc "(${acc} << 6) | ${v}")
    math(EXPR bits "${bits} + 6")
    if(bits GREATER_EQUAL 8)
      math(EXPR bits "${bits} - 8")
      math(EXPR byte "(${acc} >> ${bits}) & 255" OUTPUT_FORMAT HEXADECIMAL)
      math(EXPR acc "${acc} & ((1 << ${bits}) - 1)")
      string(SUBSTRING "${byte}" 2 -1 byte)
      string(LENGTH "${byte}" len)
      if(len EQUAL 1)
        set(byte "0${byte}")
      endif()
      string(APPEND hex "${byte}")
    endif()
  endforeach()
  string(TOLOWER "${hex}" hex)
  string(LENGTH "${VMX_P256_SPKI_PREFIX}" prefix_len)
  string(LENGTH "${hex}" hex_len)
  if(hex_len GREATER_EQUAL prefix_len)
    string(SUBSTRING "${hex}" 0 ${prefix_len} prefix)
    string(SUBSTRING "${hex}" ${prefix_len} -1 point)
  else()
    set(prefix "")
    set(point "")
  endif()
  if(NOT prefix STREQUAL VMX_P256_SPKI_PREFIX OR NOT point MATCHES "^04[0-9a-f]+$"
     OR NOT hex_len EQUAL 182)
    message(FATAL_ERROR "Update key ${file}: not an ECDSA public key on P-256 (make one with "
                        "scripts/package new-key)")
  endif()
  set(${out} "${point}" PARENT_SCOPE)
endfunction()
