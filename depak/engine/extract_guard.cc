/*
 * Judges an entry by its names alone and gives the first reason to refuse it, its own name coming
 * before its hard link target.
 */
#include "depak/engine/extract_guard.h"

#include "depak/engine/entry_name.h"

namespace {

bool ClimbsOut(const std::string &name) { return IsAbsoluteName(name) || HasDotDotComponent(name); }

}  // namespace

const char *NameRefusal(const std::string &name, const char *hardlink) {
  if (IsAbsoluteName(name)) return "refused absolute path";
  if (HasDotDotComponent(name)) return "refused path with ..";
  if (hardlink && ClimbsOut(CleanEntryName(hardlink))) return "refused hard link to outside";
  return nullptr;
}
