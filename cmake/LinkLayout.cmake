# How the executables lie in memory. A start touches code and data scattered over the whole
# program, and the kernel maps a file's pages around every page touched (64 KiB at a time), so a
# start that ran a third of the code held nearly all of it resident. Optimised builds therefore
# give every function and object a section of its own and link with the linker's own default
# script (asked of the compiler here, for the options it links with) in which .text, .rodata and
# the exception tables begin with what cmake/start-order.txt names: what a start runs and the QML
# documents it loads (scripts/start-order writes it). Everything else stays where that script puts
# it, and the start stays inside .text, where debuggers and profilers look for functions. A name
# the build lacks matches no section, so a stale list only packs less. Debug builds, whose tests
# gain nothing by it, and a linker whose script does not read as expected link as before.

# Links every program below `directory` with `layout`, and anew when it changes. The script is the
# one for a position-independent program that loads shared libraries: a program linked statically
# at a fixed address (the `defaults` command) keeps the linker's own, which places it where it can
# run; under the other it would lie at address zero and fault before its first instruction.
function(amberloom_lay_out_programs directory layout)
  get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(options ${target} LINK_OPTIONS)
    if(type STREQUAL "EXECUTABLE" AND NOT "-static" IN_LIST options)
      set_property(TARGET ${target} APPEND PROPERTY LINK_OPTIONS "LINKER:-T,${layout}")
      set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${layout}")
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    amberloom_lay_out_programs("${subdirectory}" "${layout}")
  endforeach()
endfunction()

# Relative relocations packed (DT_RELR, which Debian 12's loader reads): the loader reads a few
# kilobytes where it read a table of a quarter of a megabyte at every start, and keeps it resident.
include(CheckLinkerFlag)
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$" AND NOT AMBERLOOM_SANITIZE AND NOT AMBERLOOM_FUZZ)
  check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" AMBERLOOM_LINKER_PACKS_RELOCATIONS)
  if(AMBERLOOM_LINKER_PACKS_RELOCATIONS)
    add_link_options("LINKER:-z,pack-relative-relocs")
    set(AMBERLOOM_LAYOUT_LINK_FLAGS "-Wl,-z,pack-relative-relocs")
  endif()
endif()

set(AMBERLOOM_START_ORDER "${PROJECT_SOURCE_DIR}/cmake/start-order.txt")
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$" AND NOT AMBERLOOM_SANITIZE
   AND NOT AMBERLOOM_FUZZ AND EXISTS "${AMBERLOOM_START_ORDER}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${AMBERLOOM_START_ORDER}")

  # The script the linker would use for a program of ours, between its two rules of '='.
  set(probe "${PROJECT_BINARY_DIR}/CMakeFiles/link-probe")
  file(WRITE "${probe}.cpp" "int main() { return 0; }\n")
  separate_arguments(probe_flags UNIX_COMMAND
                     "${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS} ${AMBERLOOM_LAYOUT_LINK_FLAGS}")
  execute_process(COMMAND "${CMAKE_CXX_COMPILER}" ${probe_flags} -Wl,--verbose "${probe}.cpp" -o "${probe}"
                  OUTPUT_VARIABLE linker_says ERROR_QUIET RESULT_VARIABLE probe_failed)
  set(rule "==================================================\n")
  string(FIND "${linker_says}" "${rule}" script_begins)
  string(FIND "${linker_says}" "${rule}" script_ends REVERSE)
  set(text_begins "\n  .text           :\n  {\n")
  set(rodata_rule "\n  .rodata         : { *(.rodata .rodata.* .gnu.linkonce.r.*) }\n")
  set(except_rule "\n  .gcc_except_table   : ONLY_IF_RO { *(.gcc_except_table .gcc_except_table.*) }\n")
  set(default_script "")
  if(NOT probe_failed AND script_begins GREATER -1 AND script_ends GREATER script_begins)
    string(LENGTH "${rule}" rule_length)
    math(EXPR script_begins "${script_begins} + ${rule_length}")
    math(EXPR script_length "${script_ends} - ${script_begins}")
    string(SUBSTRING "${linker_says}" ${script_begins} ${script_length} default_script)
  endif()
  string(FIND "${default_script}" "${text_begins}" text_found)
  string(FIND "${default_script}" "${rodata_rule}" rodata_found)

  if(text_found GREATER -1 AND rodata_found GREATER -1)
    file(STRINGS "${AMBERLOOM_START_ORDER}" start_names REGEX "^[A-Za-z_][A-Za-z0-9_.$]*$")
    set(start_code "")
    set(start_data "")
    set(start_tables "")
    foreach(name IN LISTS start_names)
      if(name MATCHES "^_ZN21QmlCacheGeneratedCode.*qmlDataE$")
        # A compiled QML document: data.
        string(APPEND start_data " *(.rodata.${name})")
      elseif(name MATCHES "^(.*)\\.cold$")
        # The part of a function the compiler judged unlikely, which the start runs all the same.
        string(APPEND start_code "    *(.text.unlikely.${CMAKE_MATCH_1})\n")
      else()
        set(sections "${name}")
        # A complete-object constructor or destructor is an alias of the base-object one, whose
        # section bears the base-object name.
        if(name MATCHES "^_Z.*[CD]1E")
          string(REGEX REPLACE "([CD])1E" "\\12E" base_object "${name}")
          list(APPEND sections "${base_object}")
        endif()
        foreach(section IN LISTS sections)
          string(APPEND start_code "    *(.text.${section})\n")
          # Where an exception passes, its way out is looked up in the function's own table.
          string(APPEND start_tables " *(.gcc_except_table.${section})")
        endforeach()
      endif()
    endforeach()
    string(REPLACE "${text_begins}" "${text_begins}${start_code}" start_script "${default_script}")
    # The QML documents the start does not load follow those it does, together, rather than
    # among the data the start reads.
    string(REPLACE "${rodata_rule}" "\n  .rodata         : {${start_data}
    *(.rodata._ZN21QmlCacheGeneratedCode*qmlDataE) *(.rodata .rodata.* .gnu.linkonce.r.*) }\n"
           start_script "${start_script}")
    string(REPLACE "${except_rule}" "\n  .gcc_except_table   : ONLY_IF_RO {${start_tables}
    *(.gcc_except_table .gcc_except_table.*) }\n" start_script "${start_script}")
    set(start_layout "${PROJECT_BINARY_DIR}/start-layout.ld")
    # Replaced only when it changes, so that a reconfigure relinks nothing that is up to date.
    file(WRITE "${start_layout}.new" "${start_script}")
    file(COPY_FILE "${start_layout}.new" "${start_layout}" ONLY_IF_DIFFERENT)
    add_compile_options(-ffunction-sections -fdata-sections)
    # Once every program is known.
    cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL amberloom_lay_out_programs "${PROJECT_SOURCE_DIR}"
                   "${start_layout}")
  else()
    message(STATUS "The linker's default script does not read as expected: the start is not laid out")
  endif()
endif()
