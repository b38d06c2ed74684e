# cmake -DSOURCE=FILE -DOUTPUT=FILE [-DMANUAL=ON] -P windows_text.cmake
# Writes SOURCE as a Windows text file: a manual page rendered to plain text
# (no escapes, no overstriking), or any other text as it is; lines end in CRLF.
if(MANUAL)
  execute_process(COMMAND groff -man -Tutf8 -P-cbou ${SOURCE} OUTPUT_VARIABLE text
                  RESULT_VARIABLE failed ERROR_VARIABLE errors)
  if(failed OR NOT errors STREQUAL "")
    message(FATAL_ERROR "groff cannot render ${SOURCE}: ${errors}")
  endif()
else()
  file(READ ${SOURCE} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
# Under a temporary name first, so that a failed run leaves no half file.
file(WRITE ${OUTPUT}.new "${text}")
file(RENAME ${OUTPUT}.new ${OUTPUT})
