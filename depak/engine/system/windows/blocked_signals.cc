#include "depak/engine/system/blocked_signals.h"

// Console events come in a thread of their own, never in the engine's.
void WithSignalsBlocked(const std::function<void()> &start) { start(); }
