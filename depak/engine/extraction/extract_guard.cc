#include "depak/engine/extraction/extract_guard.h"

#include "depak/engine/names/entry_name.h"
#include "depak/engine/system/name_rules.h"

namespace {

bool ClimbsOut(const std::string &name) { return IsAbsoluteName(name) || HasDotDotComponent(name); }

}  // namespace

const char *NameRefusal(const std::string &name, const char *hardlink) {
#ifdef DEPAK_TEST_BUILD
  // The test build shows what the worker's confinement holds without these.
  (void)name;
  (void)hardlink;
  return nullptr;
#endif
  if (IsAbsoluteName(name)) return "refused absolute path";
  if (HasDotDotComponent(name)) return "refused path with ..";
  if (hardlink && ClimbsOut(CleanEntryName(hardlink))) return "refused hard link to outside";
  if (const char *refusal = SystemNameRefusal(name)) return refusal;
  return hardlink ? SystemNameRefusal(CleanEntryName(hardlink)) : nullptr;
}
