// What the test wants the fake library to do, read once from the file that
// FAKE_DEPAK_SCRIPT names. One directive per line, "ENTRY-POINT WORD [VALUE]":
//   DePak result -32731          the entry point's result (default 0)
//   DePak output 6162630d0a      bytes, in hex, to leave in the output buffer
//   DePak output-file PATH       the same, taken from a file during the call
//   DePak no-nul                 leave the bytes without a terminating NUL
// Blank lines and lines starting with # are skipped; anything else stops the
// process, so that a mistyped script cannot pass unnoticed.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

struct ScriptedCall {
  int16_t result = 0;
  std::string output;      // empty: the library leaves empty text
  std::string outputFile;  // when set, holds the output in place of output
  bool terminated = true;
};

// The script for one entry point; the defaults when nothing is scripted.
const ScriptedCall &ScriptFor(const char *entryPoint);

// Leaves the scripted output in buffer, which has room for capacity bytes:
// cut to fit, and followed by a NUL unless the script says no-nul.
void LeaveOutput(const ScriptedCall &call, char *buffer, size_t capacity);
