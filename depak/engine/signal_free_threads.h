// Threads of the engine's own (compression, checks) take no signals: the
// command's handlers (interruption.h) run in the thread that called the
// engine, as they would without threads.
#pragma once

#include <functional>
#include <thread>
#include <vector>

// Starts count threads that each run work, with every signal blocked in them.
void StartSignalFreeThreads(int count, const std::function<void()> &work,
                            std::vector<std::thread> *threads);
