/*
 * Quotes words for the engine's command line and picks out those that can go bare.
 */
#include "cli/engine_quoting.h"

std::string QuotedWord(const std::string &word) {
  std::string quoted = "'";
  for (char byte : word) {
    // it's becomes 'it'"'"'s'.
    if (byte == '\'')
      quoted += "'\"'\"'";
    else
      quoted += byte;
  }
  return quoted + "'";
}

bool NeedsNoQuotes(const std::string &word) {
  for (unsigned char byte : word)
    if (byte <= 0x20 || byte == '\'' || byte == '"') return false;
  return true;
}
