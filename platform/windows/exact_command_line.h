// Whether the ANSI command line is the caller's own text. The system makes
// it of the wide one with best-fit conversion: a character that the ANSI
// code page lacks becomes a look-alike (an omega an "O", a division slash or
// a fullwidth backslash a separator, a fullwidth apostrophe a quote), and a
// command run on that text would be another command than the one given.
#pragma once

// True when every character of the wide command line (GetCommandLineW) has
// an exact form in the ANSI code page, so that GetCommandLineA holds it
// unchanged.
bool CommandLineIsExact(void);
