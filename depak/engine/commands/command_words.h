// The first step of reading an archive command line: cutting it into words.
#pragma once

#include <string>
#include <vector>

struct CommandWord {
  std::string text;
  bool quoted;  // some part was in quotes: the word is a name, never a switch or @LISTFILE
};

// Words are separated by the bytes 0x01 to 0x20. A double or single quote
// opens a part that runs to the next quote of the same kind, blanks included;
// quoted and unquoted parts next to each other form one word. Every other
// byte, the backslash included, stands for itself. False when a quote is
// left open.
bool SplitCommandWords(const char *line, std::vector<CommandWord> *words);
