# Run by CPack on the staged files before it packs them: drops the sections a stripped program
# still carries but never uses (the compiler's .comment, the bare .note), as Debian's dh_strip
# does.
find_program(strip_program NAMES strip REQUIRED)
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*")
foreach(program ${programs})
  execute_process(COMMAND ${strip_program} --remove-section=.comment --remove-section=.note
                          ${program}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
