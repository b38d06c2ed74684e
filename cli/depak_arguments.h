// What a run of depak was asked: its arguments, one word each as the shell
// gave them, read into the engine's command line.
//   depak LETTER ARCHIVE [SWITCH...] [NAME...]
// Switches may come anywhere after the letter, until "--"; every other word
// is a name, passed on byte for byte. "-" is standard input or output
// (DePakStreamStandardStreams).
#pragma once

#include <string>
#include <vector>

enum class DepakAsk { kRun, kHelp, kVersion, kUsageError };

struct DepakInvocation {
  DepakAsk ask = DepakAsk::kUsageError;
  std::string commandLine;  // kRun: for DePakStream
  std::string problem;      // kUsageError: what is wrong, for the usage message
  char letter = 0;
  bool quiet = false;       // -q: no entry lines and no progress bar
  // a to "-", or x and e with -o -: standard output carries the archive or
  // the files' data, so the report goes to standard error only.
  bool dataOnOutput = false;
};

// arguments leaves out the program's own name.
DepakInvocation ReadDepakArguments(const std::vector<std::string> &arguments);
