/*
 * Parses the script into a map from entry point to ScriptedCall on the first lookup, then answers
 * each later lookup from that map. LeaveOutput turns one such record into the bytes of the
 * caller's buffer. Text that cannot be parsed and files that cannot be read end in BadScript,
 * which aborts the process.
 */
#include "tests/fake_depak/fake_script.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

[[noreturn]] void BadScript(const std::string &what) {
  fprintf(stderr, "fake DEPAK.DLL: %s\n", what.c_str());
  abort();
}

std::string BytesFromHex(const std::string &hex) {
  if (hex.size() % 2 != 0) BadScript("odd hex text " + hex);
  std::string bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    char *end;
    std::string pair = hex.substr(i, 2);
    long byte = strtol(pair.c_str(), &end, 16);
    if (*end != '\0') BadScript("bad hex text " + hex);
    bytes += static_cast<char>(byte);
  }
  return bytes;
}

std::string BytesOfFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) BadScript("cannot read " + path);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

int16_t ResultFromText(const std::string &text) {
  char *end;
  long value = strtol(text.c_str(), &end, 10);
  // Both spellings of a 16-bit value are taken: -1 and 65535 each give -1, which an entry point
  // with an unsigned result casts back to 65535.
  if (text.empty() || *end != '\0' || value < -32768 || value > 65535)
    BadScript("bad result " + text);
  return static_cast<int16_t>(static_cast<uint16_t>(value));
}

void ApplyDirective(const std::string &line, std::map<std::string, ScriptedCall> *calls) {
  std::istringstream words(line);
  std::string entryPoint, word, value;
  words >> entryPoint >> word;
  // The value is the rest of the line, so a path may hold spaces; with nothing left, value stays
  // empty.
  std::getline(words >> std::ws, value);
  // Directives for one entry point gather in one record, and a repeated word replaces the earlier
  // value.
  ScriptedCall &call = (*calls)[entryPoint];
  if (word == "result") {
    call.result = ResultFromText(value);
  } else if (word == "output") {
    call.output = BytesFromHex(value);
  } else if (word == "output-file") {
    call.outputFile = value;
  } else if (word == "no-nul" && value.empty()) {
    call.terminated = false;
  } else {
    BadScript("bad script line: " + line);
  }
}

std::map<std::string, ScriptedCall> ReadScript() {
  std::map<std::string, ScriptedCall> calls;
  const char *path = getenv("FAKE_DEPAK_SCRIPT");
  if (path == nullptr) return calls;
  std::istringstream lines(BytesOfFile(path));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    ApplyDirective(line, &calls);
  }
  return calls;
}

}  // namespace

const ScriptedCall &ScriptFor(const char *entryPoint) {
  static const std::map<std::string, ScriptedCall> calls = ReadScript();
  static const ScriptedCall defaults;
  auto found = calls.find(entryPoint);
  return found == calls.end() ? defaults : found->second;
}

void LeaveOutput(const ScriptedCall &call, char *buffer, size_t capacity) {
  std::string output = call.outputFile.empty() ? call.output : BytesOfFile(call.outputFile);
  // With capacity 4 and output "abcdef", a terminated call leaves "abc" and the NUL, a no-nul call
  // "abcd". A terminated call needs a capacity of at least 1, or the subtraction wraps.
  size_t room = call.terminated ? capacity - 1 : capacity;
  size_t length = output.size() < room ? output.size() : room;
  memcpy(buffer, output.data(), length);
  if (call.terminated) buffer[length] = '\0';
}
