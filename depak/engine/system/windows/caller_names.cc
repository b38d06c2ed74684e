/*
 * Brings a caller's path into the '/' form and measures its root: a drive, a share or plain
 * leading slashes. NameRootLength knows '/' alone, so a name with backslashes has to pass
 * KeepCallerName first.
 */
#include "depak/engine/system/caller_names.h"

namespace {

size_t SlashesFrom(const std::string &name, size_t at) {
  while (at < name.size() && name[at] == '/') ++at;
  return at;
}

bool IsDriveLetter(char letter) {
  return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

// Where the part after "//server/share/" starts, or 0 when name is no such path.
size_t AfterShare(const std::string &name) {
  if (name.compare(0, 2, "//") != 0) return 0;
  size_t server = name.find('/', 2);
  if (server == std::string::npos || server == 2) return 0;
  size_t share = name.find('/', server + 1);
  // The slashes after the share count too: "//srv/share/x" gives 12, the index of 'x'.
  return SlashesFrom(name, share == std::string::npos ? name.size() : share);
}

}  // namespace

void KeepCallerName(std::string *name) {
  for (char &letter : *name)
    if (letter == '\\') letter = '/';
}

size_t NameRootLength(const std::string &name) {
  if (name.size() >= 2 && IsDriveLetter(name[0]) && name[1] == ':') return SlashesFrom(name, 2);
  size_t share = AfterShare(name);
  return share != 0 ? share : SlashesFrom(name, 0);
}
