/*
 * Cuts the line in one forward pass; the line must end in a null byte, since that byte stops every
 * loop.
 */
#include "depak/engine/commands/command_words.h"

namespace {

bool IsBlank(unsigned char byte) { return byte >= 0x01 && byte <= 0x20; }

}  // namespace

bool SplitCommandWords(const char *line, std::vector<CommandWord> *words) {
  const char *p = line;
  while (true) {
    while (IsBlank(static_cast<unsigned char>(*p))) ++p;
    if (*p == '\0') return true;
    CommandWord word{std::string(), false};
    while (*p != '\0' && !IsBlank(static_cast<unsigned char>(*p))) {
      if (*p == '"' || *p == '\'') {
        char quote = *p++;
        while (*p != '\0' && *p != quote) word.text += *p++;
        // Words finished before the open quote stay in the vector.
        if (*p == '\0') return false;
        ++p;
        // Set for '' too, which gives an empty word.
        word.quoted = true;
      } else {
        word.text += *p++;
      }
    }
    words->push_back(word);
  }
}
