// An archive command line read into what the command needs:
//   LETTER ARCHIVE [NAME...], with switches anywhere after the letter.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

class Report;

struct CommandName {
  std::string text;
  bool exact;  // from a list file: matched byte for byte, no wildcards
};

enum class OverwriteChoice { kFromOptions, kAlways, kNever };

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
};

// Fills command from the line. On a fault reports it and returns its code
// (a bad command line, or a list file that cannot be read).
int16_t ParseCommandLine(const char *line, Command *command, Report *report);
