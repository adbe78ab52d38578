# One static library per subsystem; sources are collected from the folder so
# that adding a file needs no edit here.
set(SELTRIX_WARNINGS -Wall -Wextra)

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
  if(ARG_QT)
    # Dialogs with a fixed layout are Designer forms (*.ui) compiled by uic; a
    # dialog's header includes its form, so users of the library see them too.
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON)
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/include)
  endif()
endfunction()

# A test executable per subsystem, labelled with the subsystem's name.
function(seltrix_tests label)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${label} ${srcs})
  set_target_properties(test_${label} PROPERTIES AUTOMOC ON)
  target_compile_options(test_${label} PRIVATE ${SELTRIX_WARNINGS})
  target_compile_definitions(test_${label} PRIVATE
    SELTRIX_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    SELTRIX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    SELTRIX_BINARY_DIR="${PROJECT_BINARY_DIR}")
  target_link_libraries(test_${label} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  gtest_discover_tests(test_${label}
    PROPERTIES LABELS ${label} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()
