# zolvue_test(target SOURCES file... LINK library... [DEFINES name=value...] [PROGRAM])
#   An executable of tests, built with the project's flags. PROGRAM: its tests drive the built
#   program, which ZOLVUE_EXECUTABLE names and which is built before them.
function(zolvue_test target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "PROGRAM" "" "SOURCES;LINK;DEFINES")
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LINK})
  if(ARG_DEFINES)
    target_compile_definitions(${target} PRIVATE ${ARG_DEFINES})
  endif()
  if(ARG_PROGRAM)
    target_compile_definitions(${target} PRIVATE ZOLVUE_EXECUTABLE="$<TARGET_FILE:zolvue>")
    add_dependencies(${target} zolvue)
  endif()
  zolvue_target_defaults(${target})
endfunction()

# zolvue_discover(target PREFIX prefix LABEL label [FILTER gtest-filter] [SUFFIX suffix]
#                 [ENVIRONMENT "A=1;B=2"] [TIMEOUT seconds] [SERIAL] [NO_PRETTY_VALUES])
#   Registers the target's tests (those the filter takes) with CTest as PREFIX.Suite.Name, under
#   one label: "engine" for tests that start the real browser engine. Listing them needs no
#   display. SERIAL: they run with no other test beside them.
function(zolvue_discover target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "SERIAL;NO_PRETTY_VALUES" "PREFIX;LABEL;FILTER;SUFFIX;ENVIRONMENT;TIMEOUT" "")
  set(options TEST_PREFIX "${ARG_PREFIX}." DISCOVERY_TIMEOUT 30)
  if(ARG_FILTER)
    list(APPEND options TEST_FILTER "${ARG_FILTER}")
  endif()
  if(ARG_SUFFIX)
    list(APPEND options TEST_SUFFIX "${ARG_SUFFIX}")
  endif()
  if(ARG_NO_PRETTY_VALUES)
    list(APPEND options NO_PRETTY_VALUES)
  endif()
  set(properties LABELS "${ARG_LABEL}")
  if(ARG_TIMEOUT)
    list(APPEND properties TIMEOUT ${ARG_TIMEOUT})
  endif()
  if(ARG_SERIAL)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  # The variables go through env(1): the test properties gtest_discover_tests writes would keep
  # only the first of several. The target's emulator is read here, at the call, so each call may
  # bring its own.
  if(ARG_ENVIRONMENT)
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR env ${ARG_ENVIRONMENT})
  endif()
  gtest_discover_tests(${target} ${options} PROPERTIES ${properties})
  set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR "")
endfunction()
