// The command-line text that Windows would hand the program, made from argv.
#pragma once

// argv[1..] joined with single blanks. An argument that is empty or holds a
// blank, and holds neither a double quote nor a byte below 0x20, is wrapped
// in double quotes so that it arrives as one element; every other argument
// stands as it is and is split by the program's own rules. The text is
// allocated with malloc; null when there is no memory for it.
char *CommandTextFromArguments(int argc, char **argv);
