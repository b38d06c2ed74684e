// 32-bit tool chains export a stdcall function that no .def file renames by
// its decorated name, which holds its argument bytes: "_Name@N" (the
// system's compiler) or "Name@N" (GNU's). The bare name comes first.

#include <string.h>

#include "platform/windows/entry_lookup.h"

namespace {

// Every argument takes one 32-bit stack slot.
const int kSlotBytes = 4;
// Room for the longest name, its decorations and the argument bytes.
const size_t kMostNameLength = 64;

FARPROC FindDecorated(HMODULE library, const char *format, const char *name, int argumentBytes) {
  char decorated[kMostNameLength + 16];
  PlatformFormat(decorated, sizeof decorated, format, name, argumentBytes);
  return GetProcAddress(library, decorated);
}

}  // namespace

ProcAddress FindEntryPoint(HMODULE library, const char *name, uint16_t argumentCount) {
  FARPROC entry = GetProcAddress(library, name);
  if (entry == nullptr && strlen(name) <= kMostNameLength) {
    int argumentBytes = argumentCount * kSlotBytes;
    entry = FindDecorated(library, "_%s@%d", name, argumentBytes);
    if (entry == nullptr) entry = FindDecorated(library, "%s@%d", name, argumentBytes);
  }
  return reinterpret_cast<ProcAddress>(entry);
}
