// The program speaks of 16-bit module handles; each half of the platform
// keeps its loaded libraries here, and a library's handle is
// kFirstModuleHandle plus its slot's number.
#pragma once

#include "platform/platform.h"

// Error codes of a failed load, as the 16-bit loader gave them.
const ModuleHandle kLoadFileNotFound = 2;
const ModuleHandle kLoadBadFormat = 11;

// True when a slot is free for one more library.
bool HasFreeModuleSlot();

// Puts library into a free slot (HasFreeModuleSlot must hold) and returns its handle.
ModuleHandle StoreModule(void *library);

// The library behind module, or null when the handle names none.
void *ModuleAt(ModuleHandle module);

// Empties the slot of module.
void ForgetModule(ModuleHandle module);
