// The same edit through the real file functions, on a file in a temporary
// folder (under $TMPDIR), for the few inputs that the profile fuzzer sends there.
#pragma once

#include <string>

struct ProfileFileCase {
  std::string before;  // the file's content
  std::string after;   // what the edit of the bytes gave (before, when nothing changes)
  std::string section;
  std::string key;
  std::string value;
  bool storable;  // the edit was not refused
};

// Writes before to the file, stores value through ProfileWriteString and
// checks the outcome, the file's bytes and what ProfileReadInt reads back.
void CheckWriteThroughFile(const ProfileFileCase &fileCase);
