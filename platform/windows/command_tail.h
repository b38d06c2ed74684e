// The command-line text that the system's start-up hands to WinMain.
#pragma once

// The part of a whole command line after the program's name: a name in
// double quotes ends at the next double quote, any other name at the first
// byte up to 0x20; the blanks and control bytes after it are skipped too.
// Bytes from 0x80 on belong to the text, whatever the compiler's char is.
const char *CommandTextAfterProgramName(const char *commandLine);
