# Fails the build of a program that cannot start: runs PROGRAM with no arguments and expects it to
# end by itself and print EXPECTED (its usage line) on either stream. A program that faults as it
# loads would otherwise go unnoticed until the first time something runs it.
execute_process(COMMAND "${PROGRAM}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
string(FIND "${out}${err}" "${EXPECTED}" found)
if(found EQUAL -1)
  message(FATAL_ERROR "${PROGRAM} does not start (${status}): ${out}${err}")
endif()
