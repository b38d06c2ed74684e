// The texts of the program's message boxes, stored as code page 932 bytes.
#pragma once

extern const char kOutOfMemoryText[];
extern const char kOutOfMemoryTitle[];
extern const char kLibraryNotLoadedText[];
extern const char kLibraryNotLoadedTitle[];
// Formatted with the work file's path in place of %s.
extern const char kWorkFileErrorFormat[];
extern const char kWorkFileErrorTitle[];
// The command line holds a character that the ANSI code page has no exact
// form for (Windows): shown under kLibraryNotLoadedTitle.
extern const char kInexactCommandLineText[];
