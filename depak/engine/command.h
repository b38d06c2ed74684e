// The command as read from its line, and the run that carries it out: what
// every part of the engine works from. Read by commands/command_line.h, run
// by the letters of commands/commands.h.
#pragma once

#include <string>
#include <vector>

#include "depak/engine/engine_api.h"
#include "depak/engine/system/secret_text.h"

struct CommandName {
  std::string text;
  bool exact;  // from a list file: matched byte for byte, no wildcards
};

enum class OverwriteChoice { kFromOptions, kAlways, kNever };

// Which named files a goes through with: all, or by their times against the entries'.
enum class AddChoice {
  kAll,
  kUpdate,   // -u: new files, and files newer than their entries
  kFreshen,  // -f: files newer than their entries, no new ones
  kSync,     // -FS: as -u, and entries under the named folders whose files are gone are deleted
};

struct Command {
  char letter = 0;  // 'a', 'x', 'e', 'l', 't' or 'd'
  std::string archive;
  std::vector<CommandName> names;  // paths to add, or patterns of entries
  std::string destination;         // -o: where x and e extract; empty for the current folder
  OverwriteChoice overwrite = OverwriteChoice::kFromOptions;  // -y and -n
  int compressionLevel = -1;                                  // -m0 to -m9; -1 for the options'
  int threads = 0;              // -mt N: at most N threads (a, d, t); 0 for every usable core
  bool quiet = false;           // -q: the report names no entry done, only problems and the summary
  bool machineListing = false;  // -s: l lists one tab-separated entry per line
  std::vector<CommandName> exclusions;    // -x: what every letter leaves out (for d: keeps)
  AddChoice addChoice = AddChoice::kAll;  // -u, -f, -FS
  bool foldersAlone = false;              // -r-: a named folder without what it holds
  SecretText password;                    // -p: opens encrypted entries, encrypts new ones; empty for none
  unsigned nameCodePage = 0;              // -cpN: the code page of names not UTF-8; 0: the options'
  // Where the caller offers its standard streams (DepakEngineOptions):
  bool archiveIsStream = false;  // the archive "-": standard input, or output for a
  bool dataToOutput = false;     // x, e with "-o -": the files' data to standard output
  std::string streamFormat;      // a -tSUFFIX: the format written to standard output
};

class Outcome;
class ProgressMeter;
class Report;

struct EngineRun {
  const Command &command;
  const DepakEngineOptions &options;
  Report *report;
  Outcome *outcome;
  ProgressMeter *progress;
};
