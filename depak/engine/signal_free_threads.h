// Threads of the engine's own (compression, checks) take no signals: the
// command's handlers (interruption.h) run in the thread that called the
// engine, as they would without threads.
#pragma once

#include <functional>
#include <thread>
#include <vector>

// Starts up to count threads that each run work, with every signal blocked
// in them, and tells how many started: fewer when the system refuses more
// (as under the worker's address-space limit), possibly none, so the caller
// must be able to do the work itself.
int StartSignalFreeThreads(int count, const std::function<void()> &work,
                           std::vector<std::thread> *threads);
