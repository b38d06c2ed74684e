// The call of a 32-bit library's entry point through a thunk that saves the
// stack pointer before it pushes the arguments and restores it afterwards, so
// that an entry point that pops its arguments (stdcall) and one that leaves
// them (cdecl) both return to a whole stack frame.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

// Pushes argumentCount stack slots from arguments, the first one last, calls
// entry and returns what it left in EAX.
extern "C" uint32_t PlatformCallKeepingStack(ProcAddress entry, const uint32_t *arguments,
                                             uint32_t argumentCount);

// Each argument, a pointer or an integer of at most 16 bits, fills one slot.
inline uint32_t StackSlot(const void *pointer) { return reinterpret_cast<uintptr_t>(pointer); }
inline uint32_t StackSlot(int32_t number) { return static_cast<uint32_t>(number); }

template <typename Proc, typename... Arguments>
auto CallEntryPoint(Proc entry, Arguments... arguments) -> decltype(entry(arguments...)) {
  const uint32_t slots[sizeof...(Arguments) + 1] = {StackSlot(arguments)...};
  uint32_t result =
      PlatformCallKeepingStack(reinterpret_cast<ProcAddress>(entry), slots, sizeof...(Arguments));
  // The entry points return 16-bit integers, in the low half of EAX.
  return static_cast<decltype(entry(arguments...))>(result);
}
