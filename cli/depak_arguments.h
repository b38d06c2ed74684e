// What a run of depak was asked: its arguments, one word each as the shell
// gave them, read into the engine's command line.
//   depak LETTER ARCHIVE [SWITCH...] [NAME...]
// Switches may come anywhere after the letter, until "--"; every other word
// is a name, passed on byte for byte.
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
};

// arguments leaves out the program's own name.
DepakInvocation ReadDepakArguments(const std::vector<std::string> &arguments);
