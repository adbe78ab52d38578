# One static library per subsystem; sources are collected from the folder so
# that adding a file needs no edit here.
set(SELTRIX_WARNINGS -Wall -Wextra)
# ./test.sh turns warnings of the project's own files into errors, so a new
# warning fails CI.
option(SELTRIX_WERROR "Treat warnings of the project's own files as errors" OFF)
if(SELTRIX_WERROR)
  list(APPEND SELTRIX_WARNINGS -Werror)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 takes "text" + std::string&& (an insert at 0), once inlined in an
  # optimised build, for an overlapping or oversized copy (GCC bug 105329).
  list(APPEND SELTRIX_WARNINGS -Wno-restrict -Wno-stringop-overflow)
endif()
# A test file is compiled in one translation unit only (alone, or included
# once by its folder's unity file), so a fixture in its anonymous namespace
# cannot be defined twice. GCC leaves the main file's types out of its warning
# about a type with linkage built on such a fixture (a TEST_F's class), but
# not a unity file's includes.
set(SELTRIX_TEST_WARNINGS ${SELTRIX_WARNINGS})
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND SELTRIX_TEST_WARNINGS -Wno-subobject-linkage)
endif()

# Test programs: in a debug build their own files are compiled unoptimised.
# SELTRIX_UNITY_TESTS above 1 compiles that many files of a folder as one
# translation unit (./test.sh: the whole folder); a test file whose helpers
# would clash with another's keeps them in a namespace named after the file.
set(SELTRIX_TEST_OPTIMISATION -O0 CACHE STRING "Optimisation options of the test programs' own files in a debug build")
set(SELTRIX_UNITY_TESTS 0 CACHE STRING "Files of a test folder compiled as one translation unit")
# SELTRIX_TESTS_PER_SUITE above 0 gives ctest one entry per test suite (a
# suite of more tests is cut into parts of at most that many), run as one
# process: ./test.sh. 0 gives one entry, and one process, per test.
set(SELTRIX_TESTS_PER_SUITE 0 CACHE STRING "Most tests of one suite run by one ctest entry; 0: one entry per test")
# Every ctest entry ends: one that runs longer is stopped and fails. The
# tests' own waits have shorter deadlines (tests/deadline.h) and say what
# they waited for. The limit only catches hangs: the dearest entries take
# some 30 to 60 processor-seconds, which a 2-core machine shared with other
# work (or an 8-core one at a load of 30) stretches past 300 s of wall time.
set(SELTRIX_TEST_TIMEOUT 600 CACHE STRING "Seconds a ctest entry may run")

# Gives the tests of the calling folder that have no TIMEOUT the default one.
# Called deferred, at the end of the folder (seltrix_tests, tests/), so that
# it also meets tests added after the call.
function(seltrix_default_test_timeouts)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} TIMEOUT timeout)
    if(NOT timeout)
      set_tests_properties(${test} PROPERTIES TIMEOUT ${SELTRIX_TEST_TIMEOUT})
    endif()
  endforeach()
endfunction()

# Parsing the Qt headers is much of the compile time of a file of the Qt
# libraries, so each of them compiles those headers once. (The test programs
# gain nothing: a test folder is already one translation unit.)
option(SELTRIX_PCH "Precompile the Qt headers once per Qt library" ON)
set(SELTRIX_QT_PCH <QtCore/QObject> <QtCore/QString> <QtGui/QImage> <QtGui/QPainter>
    <QtWidgets/QApplication> <QtWidgets/QDialog> <QtWidgets/QWidget>)
set(SELTRIX_STD_PCH <algorithm> <cstdint> <functional> <map> <memory> <string> <vector>)

# Most of a library file's compile time goes to the inline functions and
# templates of the headers it includes, compiled again in every file.
# SELTRIX_UNITY_LIBS above 1 compiles up to that many files of a library as
# one translation unit (./test.sh); file-local names stay unique across a
# library for it.
set(SELTRIX_UNITY_LIBS 0 CACHE STRING "Files of a library compiled as one translation unit")

# A program that scans starts the scanner helper from its own folder: a link
# to the helper goes beside it whenever it is built.
function(seltrix_scan_helper_beside target)
  add_dependencies(${target} seltrix-sane)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:seltrix-sane> $<TARGET_FILE_DIR:${target}>/seltrix-sane
    VERBATIM)
endfunction()

function(seltrix_library name)
  cmake_parse_arguments(ARG "QT" "" "DEPS;PRIVATE_DEPS;OPTIONS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
  set(cpp ${srcs})
  list(FILTER cpp INCLUDE REGEX "\\.(cpp|c)$")
  if(NOT cpp)
    # Nothing built yet in this subsystem: an interface target keeps the graph whole.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${SELTRIX_WARNINGS} ${ARG_OPTIONS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  if(SELTRIX_UNITY_LIBS GREATER 1)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${SELTRIX_UNITY_LIBS})
  endif()
  if(ARG_QT)
    # Dialogs with a fixed layout are Designer forms (*.ui) compiled by uic; a
    # dialog's header includes its form, so users of the library see them too.
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON)
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/include)
    if(SELTRIX_PCH)
      target_precompile_headers(${name} PRIVATE ${SELTRIX_STD_PCH} ${SELTRIX_QT_PCH})
    endif()
  endif()
endfunction()

# A test executable per subsystem, labelled with the subsystem's name, from
# the .cpp files of its folder and of the family folders below it (test data
# and fuzz targets are not tests). Includes name their path from tests/
# ("noise/filterfixture.h").
# SUITE_TIMEOUTS Suite seconds ...: suites whose entry has a shorter time
# limit, for a test whose deadline is the point (one entry per suite only).
function(seltrix_tests label)
  cmake_parse_arguments(ARG "" "" "DEPS;SUITE_TIMEOUTS" ${ARGN})
  cmake_language(DEFER CALL seltrix_default_test_timeouts)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/(data|fuzz)/")
  if(NOT srcs)
    return()
  endif()
  # The reference filters (*_oracle.cpp) run for every case of the
  # differential tests, so they keep the build's optimisation in a library of
  # their own. The rest of a test program is checked by the sanitizers just as
  # well unoptimised, and compiles in about half the time.
  set(oracles ${srcs})
  list(FILTER oracles INCLUDE REGEX "_oracle\\.cpp$")
  list(FILTER srcs EXCLUDE REGEX "_oracle\\.cpp$")

  # The checkout's paths go only to the files that use them: a path on every
  # command line would keep separate checkouts from sharing compiler caches.
  # A header that uses them gives them to every file of the label.
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER headers EXCLUDE REGEX "/(data|fuzz)/")
  set(pathsEverywhere OFF)
  foreach(h ${headers})
    file(STRINGS ${h} uses REGEX "SELTRIX_(TEST_DATA|SOURCE_DIR|BINARY_DIR)" LIMIT_COUNT 1)
    if(uses)
      set(pathsEverywhere ON)
    endif()
  endforeach()

  # Most of a test file's compile time goes to the headers of the test
  # framework, Qt and the library under test, so up to SELTRIX_UNITY_TESTS
  # files of one folder are compiled as one translation unit that includes
  # them (by their path from tests/, so that checkouts share compiler caches).
  # Groups are per folder, a new file regroups only its own folder; files that
  # use the checkout's paths are grouped apart. A file with
  # "// own translation unit" on a line of its own is compiled alone.
  set(built "")
  set(groups "")
  set(withPaths "")
  foreach(src ${srcs})
    file(STRINGS ${src} uses REGEX "SELTRIX_(TEST_DATA|SOURCE_DIR|BINARY_DIR)" LIMIT_COUNT 1)
    set(paths OFF)
    if(uses OR pathsEverywhere)
      set(paths ON)
    endif()
    set(alone ON)
    if(SELTRIX_UNITY_TESTS GREATER 1)
      file(STRINGS ${src} alone REGEX "^// own translation unit" LIMIT_COUNT 1)
    endif()
    if(alone)
      list(APPEND built ${src})
      if(paths)
        list(APPEND withPaths ${src})
      endif()
      continue()
    endif()
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${src})
    get_filename_component(dir ${rel} DIRECTORY)
    set(key "${dir}")
    if(paths)
      set(key "${dir}_paths")
    endif()
    string(MAKE_C_IDENTIFIER "${key}" key)
    if(NOT DEFINED count_${key})
      set(count_${key} 0)
    endif()
    math(EXPR index "${count_${key}} / ${SELTRIX_UNITY_TESTS}")
    math(EXPR count_${key} "${count_${key}} + 1")
    set(group "${key}_${index}")
    if(NOT DEFINED files_${group})
      list(APPEND groups ${group})
      set(paths_${group} ${paths})
    endif()
    string(APPEND files_${group} "#include \"${rel}\"\n")
    set_source_files_properties(${src} PROPERTIES HEADER_FILE_ONLY ON)
  endforeach()
  foreach(group ${groups})
    set(out ${CMAKE_CURRENT_BINARY_DIR}/unity/${group}.cpp)
    file(CONFIGURE OUTPUT ${out} CONTENT "// Test files compiled as one.\n${files_${group}}")
    list(APPEND built ${out})
    if(paths_${group})
      list(APPEND withPaths ${out})
    endif()
  endforeach()

  add_executable(test_${label} ${built} ${srcs})
  target_include_directories(test_${label} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(SELTRIX_GUI)
    set_target_properties(test_${label} PROPERTIES AUTOMOC ON)
  endif()
  target_compile_options(test_${label} PRIVATE ${SELTRIX_TEST_WARNINGS}
    $<$<CONFIG:Debug>:${SELTRIX_TEST_OPTIMISATION}>)
  if(SELTRIX_SANITIZE)
    # The test programs' own files, unoptimised, spend some 40% of their
    # compile time on the checks of null and misaligned pointers at every
    # member access. Those guard the test code only: the libraries under test
    # keep every check, AddressSanitizer stays on everywhere, and a null
    # pointer in a test still stops it with the sanitizer's report.
    target_compile_options(test_${label} PRIVATE -fno-sanitize=alignment,null)
  endif()
  if(oracles)
    # Without contracted multiply-adds, as core and noise are, so that a
    # reference rounds as the kernel it checks; the benchmarks link these too.
    add_library(test_${label}_oracles STATIC ${oracles})
    target_include_directories(test_${label}_oracles PUBLIC ${PROJECT_SOURCE_DIR}/tests)
    target_compile_options(test_${label}_oracles PRIVATE ${SELTRIX_TEST_WARNINGS} -ffp-contract=off)
    target_link_libraries(test_${label}_oracles PUBLIC ${ARG_DEPS})
    target_link_libraries(test_${label} PRIVATE test_${label}_oracles)
    set_property(GLOBAL APPEND PROPERTY SELTRIX_ORACLE_LIBS test_${label}_oracles)
  endif()
  foreach(src ${withPaths})
    set_property(SOURCE ${src} TARGET_DIRECTORY test_${label} APPEND PROPERTY COMPILE_DEFINITIONS
      SELTRIX_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
      SELTRIX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      SELTRIX_BINARY_DIR="${PROJECT_BINARY_DIR}")
  endforeach()
  target_link_libraries(test_${label} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  if(SELTRIX_TESTS_PER_SUITE GREATER 0)
    # One ctest entry per test suite (cmake/SeltrixSuites.cmake).
    set(include ${CMAKE_CURRENT_BINARY_DIR}/test_${label}_include.cmake)
    file(GENERATE OUTPUT ${include} CONTENT
      "set(SELTRIX_SUITES_PROGRAM [==[$<TARGET_FILE:test_${label}>]==])
set(SELTRIX_SUITES_LABEL ${label})
set(SELTRIX_SUITES_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(SELTRIX_SUITES_MAX ${SELTRIX_TESTS_PER_SUITE})
set(SELTRIX_SUITES_TIMEOUT ${SELTRIX_TEST_TIMEOUT})
set(SELTRIX_SUITES_OWN_TIMEOUTS \"${ARG_SUITE_TIMEOUTS}\")
include([==[${PROJECT_SOURCE_DIR}/cmake/SeltrixSuites.cmake]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
  else()
    gtest_discover_tests(test_${label}
      PROPERTIES LABELS ${label} ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${SELTRIX_TEST_TIMEOUT}
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# Builds of one kernel file per instruction set, in the manner of OpenCV's
# dispatched sources. For each level it writes <kernel>_<level>.cpp into the
# build tree: the kernel's HEADER first, then the kernel inside the level's
# target options, with SX_ISA (the namespace of the build: baseline, avx2,
# avx512, avx512vbmi), SX_VECTOR_BYTES, SX_AVX2, SX_AVX512 and SX_VBMI set. The kernel's
# dispatcher picks a build at run time (PickIsa, platform/cpu.h).
#   seltrix_isa_builds(noise KERNEL noise/vector/vmf.inc HEADER noise/vector/vmfgeometry.h
#                      LEVELS BASELINE AVX2 AVX512)
function(seltrix_isa_builds target)
  cmake_parse_arguments(ARG "" "KERNEL;HEADER" "LEVELS" ${ARGN})
  get_filename_component(kernel ${ARG_KERNEL} NAME_WE)
  set(ISA_KERNEL ${ARG_KERNEL})
  set(ISA_HEADER ${ARG_HEADER})
  foreach(level ${ARG_LEVELS})
    set(ISA_BEGIN "")
    set(ISA_END "")
    if(level STREQUAL "BASELINE")
      set(ISA_LABEL "baseline (SSE2 on x86-64)")
      set(ISA_BYTES 16)
      set(ISA_AVX2 0)
      set(ISA_AVX512 0)
      set(ISA_VBMI 0)
    elseif(level STREQUAL "AVX2")
      set(ISA_LABEL "AVX2")
      set(ISA_BEGIN "#pragma GCC push_options\n#pragma GCC target(\"avx2\")")
      set(ISA_END "#pragma GCC pop_options")
      set(ISA_BYTES 32)
      set(ISA_AVX2 1)
      set(ISA_AVX512 0)
      set(ISA_VBMI 0)
    elseif(level STREQUAL "AVX512")
      set(ISA_LABEL "AVX-512")
      # The compiler's own AVX-512 headers start some intrinsics from an
      # undefined register, which it then reports as maybe uninitialised.
      set(ISA_BEGIN "#pragma GCC push_options\n#pragma GCC target(\"avx2,avx512f,avx512bw,avx512vl,avx512dq\")\n#pragma GCC diagnostic push\n#pragma GCC diagnostic ignored \"-Wmaybe-uninitialized\"")
      set(ISA_END "#pragma GCC diagnostic pop\n#pragma GCC pop_options")
      set(ISA_BYTES 64)
      set(ISA_AVX2 1)
      set(ISA_AVX512 1)
      set(ISA_VBMI 0)
    elseif(level STREQUAL "AVX512VBMI")
      # AVX-512 with the byte permutes across a whole register (HasAvx512Vbmi).
      set(ISA_LABEL "AVX-512 VBMI")
      set(ISA_BEGIN "#pragma GCC push_options\n#pragma GCC target(\"avx2,avx512f,avx512bw,avx512vl,avx512dq,avx512vbmi\")\n#pragma GCC diagnostic push\n#pragma GCC diagnostic ignored \"-Wmaybe-uninitialized\"")
      set(ISA_END "#pragma GCC diagnostic pop\n#pragma GCC pop_options")
      set(ISA_BYTES 64)
      set(ISA_AVX2 1)
      set(ISA_AVX512 1)
      set(ISA_VBMI 1)
    else()
      message(FATAL_ERROR "seltrix_isa_builds: unknown level ${level}")
    endif()
    string(TOLOWER ${level} ISA_NAMESPACE)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/isa/${kernel}_${ISA_NAMESPACE}.cpp)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/isabuild.cpp.in ${out} @ONLY)
    # Each build defines the same macros for its instruction set.
    set_source_files_properties(${out} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    target_sources(${target} PRIVATE ${out})
  endforeach()
endfunction()
