// The shell's wildcards over entry names, as fnmatch(3) without flags reads
// them in a UTF-8 locale: '*' any text ('/' too), '?' one character, '[...]'
// one of a set ("[!...]" or "[^...]": none of it, "a-z" a range), '\' takes
// the next character as it is. Linux has fnmatch; Windows gets the same
// rules written out over UTF-8.
#pragma once

// True when pattern matches the whole of name.
bool ShellPatternMatches(const char *pattern, const char *name);
