// Signals are taken by whichever thread does not block them, and a thread
// inherits the mask of the one that starts it. Windows has no signals to
// block, so there this only runs start.
#pragma once

#include <functional>

// Runs start (which starts threads) with every signal blocked in the
// calling thread, then gives the thread its own mask back.
void WithSignalsBlocked(const std::function<void()> &start);
