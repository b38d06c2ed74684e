/*
 * Walks names one slash-separated component at a time, as plain text, without asking the file
 * system. Cleaning keeps ".." as it stands, so HasDotDotComponent still finds it in a cleaned
 * name.
 */
#include "depak/engine/names/entry_name.h"

std::string CleanEntryName(const std::string &name) {
  std::string clean;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string component = name.substr(start, end - start);
    if (start == 0 && end == 0 && !name.empty()) {
      clean = "/";
    } else if (!component.empty() && component != ".") {
      // No separator follows a lone "/": for "//etc" the first component gives "/", the empty
      // second is dropped, and "etc" makes it "/etc".
      if (!clean.empty() && clean != "/") clean += '/';
      clean += component;
    }
    start = end + 1;
  }
  return clean;
}

bool IsAbsoluteName(const std::string &name) { return !name.empty() && name[0] == '/'; }

bool HasDotDotComponent(const std::string &name) {
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    // The whole component is compared, so "..b" does not count.
    if (name.compare(start, end - start, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

std::string LastComponent(const std::string &name) {
  size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}
