#include "depak/engine/extraction/extract_guard.h"

#include "depak/engine/names/entry_name.h"
#include "depak/engine/system/name_rules.h"

namespace {

bool IsRooted(const std::string &name) { return IsAbsoluteName(name) || SystemRootedName(name); }

bool ClimbsOut(const std::string &name) { return IsRooted(name) || HasDotDotComponent(name); }

}  // namespace

const char *NameRefusal(const std::string &name, const char *hardlink) {
#ifdef DEPAK_TEST_BUILD
  // The test build shows what the worker's confinement holds without these.
  (void)name;
  (void)hardlink;
  return nullptr;
#endif
  if (IsRooted(name)) return "refused absolute path";
  if (HasDotDotComponent(name)) return "refused path with ..";
  if (hardlink && ClimbsOut(CleanEntryName(hardlink))) return "refused hard link to outside";
  if (const char *refusal = SystemNameRefusal(name)) return refusal;
  // The report names the link, so the reason must say that its target is the trouble.
  if (hardlink && SystemNameRefusal(CleanEntryName(hardlink)))
    return "refused hard link to a name that the system cannot hold";
  return nullptr;
}
