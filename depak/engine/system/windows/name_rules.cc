/*
 * Decides whether a '/'-separated UTF-8 name can be used on Windows, and gives the reason as text
 * when it cannot. SystemNameRefusal checks the name as a whole, then passes its parts to
 * PartRefusal one by one; the first refusal ends the search, and null means the name passed.
 * SystemRootedName is a separate test that looks only at how a name starts.
 */
#include "depak/engine/system/name_rules.h"

#include <string.h>

#include "depak/engine/system/windows/wide_text.h"

namespace {

// The names that Windows takes for devices, whatever follows a dot.
const char *const kDeviceNames[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
// COM and LPT with a digit, or with a superscript one, two or three (in UTF-8).
const char *const kDevicePorts[] = {"COM", "LPT"};
const char *const kPortNumbers[] = {"0", "1", "2", "3",        "4",        "5",       "6",
                                    "7", "8", "9", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};

std::string Upper(std::string text) {
  for (char &letter : text)
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  return text;
}

// The base ends at the first dot and then loses its trailing spaces, so "nul .tar.gz" becomes
// "NUL" and matches, while "COM10" matches no port.
bool IsDeviceName(const std::string &part) {
  std::string base = Upper(part.substr(0, part.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (const char *device : kDeviceNames)
    if (base == device) return true;
  for (const char *port : kDevicePorts)
    for (const char *number : kPortNumbers)
      if (base == std::string(port) + number) return true;
  return false;
}

bool HasForbiddenCharacter(const std::string &part) {
  // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and fall below 0x20.
  for (unsigned char letter : part)
    if (letter < 0x20 || strchr("<>:\"|?*", letter)) return true;
  return false;
}

const char *PartRefusal(const std::string &part) {
  if (HasForbiddenCharacter(part)) return "refused name with a character that Windows forbids";
  // Needs a part that is not empty, which the caller ensures; "." and ".." are refused here too.
  if (part.back() == '.' || part.back() == ' ') return "refused name ending in a dot or a space";
  if (IsDeviceName(part)) return "refused name of a Windows device";
  return nullptr;
}

}  // namespace

const char *SystemNameRefusal(const std::string &name) {
  std::wstring wide;
  if (!WideFromUtf8(name.c_str(), &wide)) return "refused name that is not UTF-8";
  // Windows would take a backslash for a separator, and a name could climb out with it.
  if (name.find('\\') != std::string::npos) return "refused name with a backslash";
  for (size_t start = 0; start < name.size();) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    // Empty parts, as in "a//b" or after a final '/', are skipped.
    if (end > start)
      if (const char *refusal = PartRefusal(name.substr(start, end - start))) return refusal;
    start = end + 1;
  }
  return nullptr;
}

// "C:x" counts as rooted even without a separator; a leading '/' does not count here.
bool SystemRootedName(const std::string &name) {
  bool drive = name.size() >= 2 && name[1] == ':' &&
               ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  return drive || (!name.empty() && name[0] == '\\');
}
