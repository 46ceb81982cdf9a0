# Run by CPack on the staged tree, before it packs it: the programs, already
# stripped of their symbols, also lose the compiler's notes (.comment and
# .note), as Debian's own packaging tools strip them.
file(GLOB_RECURSE programs LIST_DIRECTORIES false
  "${CPACK_TEMPORARY_DIRECTORY}/*/bin/*" "${CPACK_TEMPORARY_DIRECTORY}/*/games/*")
foreach(program IN LISTS programs)
  execute_process(
    COMMAND ${CPACK_QUORVEL_STRIP} --remove-section=.comment
      --remove-section=.note ${program}
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot strip ${program}")
  endif()
endforeach()
