// One call of the engine in the fuzzer's process, with every written file
// limited to 1 MiB, checked for what every call must keep: the report is one
// line per line within its buffer, the result is one of those the command
// can give, the current folder stays, and (with before) nothing in the
// sandbox outside the destination changed.
#pragma once

#include <stdint.h>

#include <initializer_list>
#include <string>

#include "fuzz/fuzz_sandbox.h"

// Results that reading an archive's content can give; the rest (a bad
// command line, a missing or unopenable archive, a list file, a pattern, a
// lock, the engine's own fault) cannot come from the bytes.
extern const std::initializer_list<int16_t> kReadingResults;
// Reading and making files in the destination.
extern const std::initializer_list<int16_t> kExtractingResults;
// Reading the old archive and writing its replacement (a and d; d also
// finds that no entry matched).
extern const std::initializer_list<int16_t> kUpdatingResults;

struct EngineCall {
  int16_t result;
  std::string report;
};

EngineCall RunChecked(const Sandbox &sandbox, const SandboxState *before, const std::string &line,
                      std::initializer_list<int16_t> possible);

// Names on standard error what after holds that before does not, and the reverse.
void ShowChange(const SandboxState &before, const SandboxState &after);

// A path as one word of the engine's command line.
std::string Quoted(const std::string &path);

// What the check answers 1 for: warnings and refused names still read to the end.
int16_t ReadsToTheEnd(int16_t result);
