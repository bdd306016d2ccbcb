# cmake -DSOURCE_DIR=<tree> -DWORK=<dir> -P update_key_configure_test.cmake
# The update key and release settings at configure time: a P-256 public key
# in PEM is read into the point the program carries, anything else stops
# the configure; a release build for a real update server without a key
# warns; a release number is a non-negative integer of at most 18 digits,
# and not 0 with a key. A packaging build refuses every test-only setting.
# One build folder for every case, so the compiler checks run once.
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(build ${WORK}/build)

# Configures with the given settings; sets `rc` and `said` (line breaks as blanks).
macro(configure)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE o ERROR_VARIABLE e)
  string(REGEX REPLACE "[ \n]+" " " said "${o}${e}")
endmacro()

macro(openssl)
  execute_process(COMMAND openssl ${ARGN} RESULT_VARIABLE orc OUTPUT_QUIET ERROR_QUIET)
  if(NOT orc EQUAL 0)
    message(FATAL_ERROR "openssl ${ARGN} failed")
  endif()
endmacro()

# The keys: P-256 (its point as openssl writes it), P-384 and RSA.
openssl(genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out ${WORK}/p256.pem)
openssl(pkey -in ${WORK}/p256.pem -pubout -out ${WORK}/p256.pub.pem)
openssl(pkey -in ${WORK}/p256.pem -pubout -outform DER -out ${WORK}/p256.pub.der)
file(READ ${WORK}/p256.pub.der der HEX)
string(SUBSTRING "${der}" 52 -1 point)
openssl(genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-384 -out ${WORK}/p384.pem)
openssl(pkey -in ${WORK}/p384.pem -pubout -out ${WORK}/p384.pub.pem)
openssl(genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out ${WORK}/rsa.pem)
openssl(pkey -in ${WORK}/rsa.pem -pubout -out ${WORK}/rsa.pub.pem)

set(release_host -DCMAKE_BUILD_TYPE=Release -DVMX_UPDATE_HOST=updates.example.com)

# What the upkeep library is compiled with.
macro(expect_definitions key release)
  file(READ ${build}/src/upkeep/CMakeFiles/vmx_upkeep.dir/flags.make flags)
  if(NOT flags MATCHES "-DVMX_UPDATE_KEY=\\\\\"${key}\\\\\"" OR
     NOT flags MATCHES "-DVMX_RELEASE=${release}( |\n)")
    message(FATAL_ERROR "expected key \"${key}\" and release ${release}, compiled with: ${flags}")
  endif()
endmacro()

configure(${release_host} -DVMX_UPDATE_KEY_FILE= -DVMX_RELEASE=0)
if(NOT rc EQUAL 0 OR NOT said MATCHES "NO UPDATE KEY.*updates.example.com.*VMX_UPDATE_KEY_FILE")
  message(FATAL_ERROR "a release build without a key does not warn: ${said}")
endif()
expect_definitions("" 0)

configure(-DCMAKE_BUILD_TYPE=Debug)
if(NOT rc EQUAL 0 OR said MATCHES "NO UPDATE KEY")
  message(FATAL_ERROR "a test build warns of the key: ${said}")
endif()

configure(${release_host} -DVMX_UPDATE_KEY_FILE=${WORK}/p256.pub.pem -DVMX_RELEASE=1734390000)
if(NOT rc EQUAL 0 OR said MATCHES "NO UPDATE KEY")
  message(FATAL_ERROR "a release build with a key: ${said}")
endif()
expect_definitions("${point}" 1734390000)

foreach(case "p256.pem;no PEM public key" "p384.pub.pem;not an ECDSA public key on P-256"
             "rsa.pub.pem;not an ECDSA public key on P-256" "missing.pem;no such file")
  list(GET case 0 file)
  list(GET case 1 words)
  configure(${release_host} -DVMX_UPDATE_KEY_FILE=${WORK}/${file})
  if(rc EQUAL 0 OR NOT said MATCHES "${words}")
    message(FATAL_ERROR "update key ${file}: ${said}")
  endif()
endforeach()

foreach(release 01 -1 1.5 x 1000000000000000000)
  configure(${release_host} -DVMX_UPDATE_KEY_FILE=${WORK}/p256.pub.pem -DVMX_RELEASE=${release})
  if(rc EQUAL 0 OR NOT said MATCHES "VMX_RELEASE is \"${release}\"")
    message(FATAL_ERROR "release ${release}: ${said}")
  endif()
endforeach()
configure(${release_host} -DVMX_UPDATE_KEY_FILE=${WORK}/p256.pub.pem -DVMX_RELEASE=999999999999999999)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "release of 18 digits: ${said}")
endif()
expect_definitions("${point}" 999999999999999999)

# Release 0 with a key would take every statement ever signed for its host.
configure(${release_host} -DVMX_UPDATE_KEY_FILE=${WORK}/p256.pub.pem -DVMX_RELEASE=0)
if(rc EQUAL 0 OR NOT said MATCHES "VMX_RELEASE is 0 in a build with an update key")
  message(FATAL_ERROR "a keyed build of release 0: ${said}")
endif()

# A packaging build: each test-only setting stops it, by name; without
# any it configures. Each case starts from the packaging settings alone.
set(packaging ${release_host} -DVMX_PACKAGING=ON -DVMX_UPDATE_KEY_FILE=${WORK}/p256.pub.pem
    -DVMX_RELEASE=1734390000 -DVMX_TEST_CA_FILE= -DVMX_TIME_DIVISOR=1 -DVMX_SANITIZE=
    -DVMX_CARSIM_TOOLS=OFF -DVMX_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS=)
foreach(case "-DVMX_TEST_CA_FILE=${WORK}/p256.pub.pem;VMX_TEST_CA_FILE="
             "-DVMX_TIME_DIVISOR=100;VMX_TIME_DIVISOR=100"
             "-DVMX_SANITIZE=address;VMX_SANITIZE=address"
             "-DVMX_CARSIM_TOOLS=ON;VMX_CARSIM_TOOLS=ON"
             "-DVMX_BUILD_BENCH=ON;VMX_BUILD_BENCH=ON"
             "-DCMAKE_CXX_FLAGS=-fsanitize=thread;CMAKE_CXX_FLAGS=-fsanitize=thread"
             "-DCMAKE_BUILD_TYPE=Debug;CMAKE_BUILD_TYPE=Debug"
             "-DVMX_UPDATE_KEY_FILE=;no VMX_UPDATE_KEY_FILE")
  list(GET case 0 setting)
  list(GET case 1 words)
  configure(${packaging} ${setting})
  if(rc EQUAL 0 OR NOT said MATCHES "packaging build.*takes no test-only setting: .*${words}")
    message(FATAL_ERROR "packaging with ${setting}: ${said}")
  endif()
endforeach()
configure(${packaging})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "a packaging build without test settings: ${said}")
endif()

file(REMOVE_RECURSE ${WORK})
