# Run by CPack before it packs (CPACK_PRE_BUILD_SCRIPTS): removes from the stripped
# programs the sections that Debian's dh_strip removes too, the compiler's .comment and
# .note, which no one needs at run time.
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_OBJCOPY_PROGRAM}" --remove-section=.comment --remove-section=.note
                          "${program}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "objcopy failed on ${program}")
  endif()
endforeach()
