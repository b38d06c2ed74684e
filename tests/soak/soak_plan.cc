/*
 * Builds each soak writer's command list from a generator seeded by the writer's number, with
 * values that encode key, writer and write count.
 */
#include "tests/soak/soak_plan.h"

#include <random>

const SettingKey kKeys[kKeyCount] = {
    {"GroundMode", "DePakSetBackGroundMode", "DePakGetBackGroundMode"},
    {"CursorMode", "DePakSetCursorMode", "DePakGetCursorMode"},
    {"Interval", "DePakSetCursorInterval", "DePakGetCursorInterval"},
};

// Key 1 and writer 3 give 0x23; a writer above 15 would spill into the key's digit.
int Tag(int key, int writer) { return 0x10 * (key + 1) + writer; }

int ValueOf(int key, int writer, int count) { return 0x100 * count + Tag(key, writer); }

std::vector<Step> PlanFor(int writer) {
  std::mt19937 random(static_cast<unsigned>(writer) + 1);
  int writes[kKeyCount] = {};
  std::vector<Step> steps;
  while (steps.size() < kStepsPerWriter) {
    int roll = static_cast<int>(random() % 10);
    int key = static_cast<int>(random() % kKeyCount);
    if (roll < 4) {
      bool record = roll % 2 == 1;
      // The count rises with each write, so a writer never repeats a value for a key: writer 3's
      // third write of key 0 is 0x213.
      int value = ValueOf(key, writer, writes[key]++);
      std::string word = std::string(record ? "f" : "") + kKeys[key].setWord;
      steps.push_back({kSet, key, value, record, {word, "-", std::to_string(value)}});
    } else if (roll < 8) {
      steps.push_back({kGet, key, 0, true, {std::string("f") + kKeys[key].getWord, "-"}});
    } else {
      steps.push_back({kVersion, 0, 0, true, {"fDePakGetVersion", "-"}});
    }
  }
  return steps;
}
