// 64-bit Windows has one calling convention and undecorated names.

#include "platform/windows/entry_lookup.h"

ProcAddress FindEntryPoint(HMODULE library, const char *name, uint16_t) {
  return reinterpret_cast<ProcAddress>(GetProcAddress(library, name));
}
