// Words as the shell gave them, written for the engine's own splitting of a
// command line (depak/engine/commands/command_words.h).
#pragma once

#include <string>

// word in single quotes, each single quote of it in double quotes, the parts
// side by side: the engine reads it back as one word, byte for byte, and as
// a name (never a switch or a list file), whatever bytes it holds.
std::string QuotedWord(const std::string &word);

// True when word reaches the engine unchanged without quotes: no byte that
// splits words (0x01 to 0x20) and no quote.
bool NeedsNoQuotes(const std::string &word);
