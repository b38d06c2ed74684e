// Settings files and the values that a get row reads from them: one table,
// run against the Linux build's own profile reader and against the system's
// GetPrivateProfileIntA under Wine, which must agree on every row.
#pragma once

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

struct SettingsCase {
  std::string name;
  std::string content;  // the whole ARCHIVER.INI
  std::string key;      // GroundMode, CursorMode or Interval
  int16_t value;        // what the get row of that key returns
  // Where the system's GetPrivateProfileIntA (as Wine has it) reads another
  // value, that value; doc/WINDOWS.md lists these rows.
  std::optional<int16_t> systemValue = std::nullopt;
};

const std::vector<SettingsCase> &SettingsTable();

// The get row's command word for key.
std::string GetWordFor(const std::string &key);
