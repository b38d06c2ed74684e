// What each writer of the soak runs, and how its values say who wrote them.
#pragma once

#include <string>
#include <vector>

const int kWriters = 8;
const int kStepsPerWriter = 300;

struct SettingKey {
  const char *name;
  const char *setWord;
  const char *getWord;
};
const int kKeyCount = 3;
extern const SettingKey kKeys[kKeyCount];

// The low byte of every value names its key and its writer, so that even the
// 8-bit exit status of a get row tells whose value it read; the byte above
// counts that writer's writes of the key. Writer slot 15 is the file's own.
const int kFileSlot = 15;
int Tag(int key, int writer);
int ValueOf(int key, int writer, int count);

enum CommandKind { kSet, kGet, kVersion };

struct Step {
  CommandKind kind;
  int key;                        // kSet and kGet
  int value;                      // kSet
  bool record;                    // the word has the prefix, so the run writes RetCode
  std::vector<std::string> args;  // after the program's name
};

// kStepsPerWriter steps, the same on every run of the test: set rows with and
// without the prefix, prefixed get rows and fDePakGetVersion.
std::vector<Step> PlanFor(int writer);
