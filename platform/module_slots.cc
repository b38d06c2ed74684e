/*
 * Keeps up to eight libraries in one shared table where null marks a free slot, so handles run
 * from 32 to 39 and are reused once forgotten.
 */
#include "platform/module_slots.h"

namespace {

const int kModuleSlots = 8;
void *g_modules[kModuleSlots];

int SlotOf(ModuleHandle module) {
  // Computed as int, so an error code such as 2 gives -30 and is rejected.
  int slot = module - kFirstModuleHandle;
  return slot >= 0 && slot < kModuleSlots ? slot : -1;
}

int FreeSlot() {
  for (int slot = 0; slot < kModuleSlots; ++slot)
    if (g_modules[slot] == nullptr) return slot;
  return -1;
}

}  // namespace

bool HasFreeModuleSlot() { return FreeSlot() >= 0; }

ModuleHandle StoreModule(void *library) {
  int slot = FreeSlot();
  g_modules[slot] = library;
  return static_cast<ModuleHandle>(kFirstModuleHandle + slot);
}

void *ModuleAt(ModuleHandle module) {
  int slot = SlotOf(module);
  return slot < 0 ? nullptr : g_modules[slot];
}

void ForgetModule(ModuleHandle module) {
  int slot = SlotOf(module);
  if (slot >= 0) g_modules[slot] = nullptr;
}
