// Calls an entry point of a loaded library. A 32-bit Windows library may pop
// its arguments itself or leave them to its caller, whatever the contract
// says; there the call goes through a thunk that puts the stack pointer back
// either way. Everywhere else there is one convention, and the call is direct.
#pragma once

#if defined(_WIN32) && defined(__i386__)
#include "platform/windows/call_keeping_stack_x86.h"
#else
template <typename Proc, typename... Arguments>
auto CallEntryPoint(Proc entry, Arguments... arguments) -> decltype(entry(arguments...)) {
  return entry(arguments...);
}
#endif
