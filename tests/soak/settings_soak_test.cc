// Eight callers run ovak a few hundred times each, all at once, against one
// ARCHIVER.INI that other programs share: whatever the interleaving, the file
// stays whole, the other programs' bytes stay as they were, and every key
// holds the last value that one of the callers wrote to it.

#include <gtest/gtest.h>
#include <stdint.h>
#include <sys/stat.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/ini_text.h"
#include "tests/soak/soak_plan.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

// The writers line up between rounds, so each round starts with all of them
// at once, and the file is looked at while none runs.
const size_t kRounds = 10;
const size_t kStepsPerRound = kStepsPerWriter / kRounds;

// Comments, CRLF and bare LF line ends, odd blanks, a commented-out header and
// keys of the same names in other sections: none of it may move.
const std::string kBefore =
    "; shared by several programs\r\n"
    "[Viewer]\r\n"
    "  Width = 640 \r\n"
    "\tHeight=480\n"
    "RetCode=7\r\n"
    "\r\n"
    ";[HESTRAL]\r\n"
    "[ Fonts ]\r\n"
    "Name = \"Mincho  12\"\r\n"
    "\r\n";
const std::string kAfter =
    "[HESTRAL.old]\r\n"
    "CursorMode = 9\r\n"
    "; trailing comment\r\n"
    "[Archiver]\r\n"
    "GroundMode=5\r\n"
    "Interval =  2\r\n";

std::string Text(int value) { return std::to_string(value); }

// The program's section with these values, laid out as the file had it, and
// RetCode added after its last key.
std::string OwnSection(const std::string values[kKeyCount], const std::string &retCode) {
  std::string section = "[HESTRAL]\r\n; kept by ovak\r\nGroundMode = " + values[0] +
                        "\r\nCursorMode=" + values[1] + "\r\n  Interval  =  " + values[2] +
                        "  \r\n";
  if (!retCode.empty()) section += "RetCode=" + retCode + "\r\n";
  return section;
}

// Holds each thread until all have arrived; the last to arrive first runs
// whenAllArrived. Serves any number of rounds.
class StartLine {
 public:
  explicit StartLine(size_t threads) : threads_(threads) {}
  template <typename Action>
  void ArriveAndWait(Action whenAllArrived) {
    std::unique_lock<std::mutex> lock(mutex_);
    size_t round = round_;
    if (++arrived_ == threads_) {
      whenAllArrived();
      arrived_ = 0;
      ++round_;
      released_.notify_all();
    }
    released_.wait(lock, [&] { return round_ != round; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  size_t threads_;
  size_t arrived_ = 0;
  size_t round_ = 0;
};

struct Outcome {
  ProcessResult result;
  const Step *step;
};

struct SoakRun {
  std::vector<std::vector<Outcome>> outcomes;  // per writer, in the order run
  std::vector<std::string> snapshots;          // the settings file after each round
};

// Runs every writer's plan on a thread of its own, round by round.
SoakRun RunPlans(const std::vector<std::vector<Step>> &plans, const std::string &settings,
                 const ProcessOptions &options) {
  const std::string ovak = BuildPath("ovak");
  SoakRun run;
  run.outcomes.resize(plans.size());
  StartLine line(plans.size());
  auto takeSnapshot = [&] {
    run.snapshots.emplace_back();
    ReadFile(settings, &run.snapshots.back());
  };
  std::vector<std::thread> threads;
  for (size_t writer = 0; writer < plans.size(); ++writer) {
    threads.emplace_back([&, writer] {
      const std::vector<Step> &plan = plans[writer];
      for (size_t i = 0; i < plan.size(); ++i) {
        std::vector<std::string> argv = {ovak};
        argv.insert(argv.end(), plan[i].args.begin(), plan[i].args.end());
        run.outcomes[writer].push_back({RunProcess(argv, options), &plan[i]});
        if ((i + 1) % kStepsPerRound == 0) line.ArriveAndWait(takeSnapshot);
      }
    });
  }
  for (std::thread &thread : threads) thread.join();
  return run;
}

// What may stand in the program's section once each writer has run its first
// stepsDone steps: under each key the last value that some writer wrote to it
// (the file's own while none has), under RetCode the last record of some
// writer: 1, or the value that its get row read.
struct Allowed {
  std::set<std::string> values[kKeyCount];
  std::set<std::string> retCodes;
};

Allowed AllowedAfter(const std::vector<std::vector<Outcome>> &outcomes, size_t stepsDone,
                     const std::set<int> everWritten[kKeyCount]) {
  Allowed allowed;
  for (const std::vector<Outcome> &writer : outcomes) {
    const Step *lastSet[kKeyCount] = {};
    const Outcome *lastRecord = nullptr;
    for (size_t i = 0; i < stepsDone; ++i) {
      if (writer[i].step->kind == kSet) lastSet[writer[i].step->key] = writer[i].step;
      if (writer[i].step->record) lastRecord = &writer[i];
    }
    for (int key = 0; key < kKeyCount; ++key)
      if (lastSet[key] != nullptr) allowed.values[key].insert(Text(lastSet[key]->value));
    if (lastRecord == nullptr) continue;
    if (lastRecord->step->kind != kGet) {
      allowed.retCodes.insert("1");
      continue;
    }
    for (int value : everWritten[lastRecord->step->key])
      if ((value & 0xFF) == lastRecord->result.exitStatus) allowed.retCodes.insert(Text(value));
  }
  for (int key = 0; key < kKeyCount; ++key)
    if (allowed.values[key].empty()) allowed.values[key].insert(Text(ValueOf(key, kFileSlot, 0)));
  if (allowed.retCodes.empty()) allowed.retCodes.insert("");
  return allowed;
}

// The file is whole, only the program's section changed, and it holds allowed values.
void ExpectSettings(const std::string &text, const Allowed &allowed) {
  EXPECT_TRUE(IniIsWellFormed(text)) << text;
  std::string values[kKeyCount];
  for (int key = 0; key < kKeyCount; ++key) {
    values[key] = IniValue(text, "HESTRAL", kKeys[key].name).value_or("(absent)");
    EXPECT_EQ(allowed.values[key].count(values[key]), 1u) << kKeys[key].name << "=" << values[key];
  }
  std::string retCode = IniValue(text, "HESTRAL", "RetCode").value_or("");
  EXPECT_EQ(allowed.retCodes.count(retCode), 1u) << "RetCode=" << retCode;
  EXPECT_EQ(text, kBefore + OwnSection(values, retCode) + kAfter);
}

// A run ended normally and silently, and its status is what its row answers:
// 1 for a set row and fDePakGetVersion, for a get row the tag of a whole value
// of that key, never the default of a file found missing or torn.
void ExpectOutcome(const Outcome &outcome) {
  const ProcessResult &result = outcome.result;
  ASSERT_EQ(result.signal, 0);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError, "");
  if (outcome.step->kind != kGet) {
    EXPECT_EQ(result.exitStatus, 1);
    return;
  }
  int writerSlot = result.exitStatus - Tag(outcome.step->key, 0);
  EXPECT_TRUE(writerSlot == kFileSlot || (writerSlot >= 0 && writerSlot < kWriters))
      << result.exitStatus;
}

TEST(SettingsSoakTest, ConcurrentRunsKeepTheFileWholeAndEachKeyALastWrite) {
  ScopedTempDir temp;
  const std::string config = temp.Join("config");
  ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
  const std::string settings = config + "/ARCHIVER.INI";
  std::string initial[kKeyCount];
  for (int key = 0; key < kKeyCount; ++key) initial[key] = Text(ValueOf(key, kFileSlot, 0));
  WriteFile(settings, kBefore + OwnSection(initial, "") + kAfter);

  std::vector<std::vector<Step>> plans;
  std::set<int> everWritten[kKeyCount];
  for (int key = 0; key < kKeyCount; ++key) everWritten[key].insert(ValueOf(key, kFileSlot, 0));
  for (int writer = 0; writer < kWriters; ++writer) {
    plans.push_back(PlanFor(writer));
    for (const Step &step : plans.back()) {
      if (step.kind != kSet) continue;
      ASSERT_LE(step.value, INT16_MAX) << "a value too large to tell who wrote it";
      everWritten[step.key].insert(step.value);
    }
  }

  ProcessOptions options;
  options.workingDirectory = temp.path();
  options.environment = {"XDG_CONFIG_HOME=" + config};
  SoakRun run = RunPlans(plans, settings, options);

  for (const std::vector<Outcome> &writer : run.outcomes) {
    for (const Outcome &outcome : writer) {
      const Step &step = *outcome.step;
      SCOPED_TRACE(step.args[0] + (step.kind == kSet ? " " + step.args[2] : ""));
      ExpectOutcome(outcome);
    }
  }
  ASSERT_EQ(run.snapshots.size(), kRounds);
  for (size_t round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("after round " + Text(static_cast<int>(round) + 1));
    ExpectSettings(run.snapshots[round],
                   AllowedAfter(run.outcomes, (round + 1) * kStepsPerRound, everWritten));
  }

  // No run left its new file behind: only the settings and their lock remain.
  std::set<std::string> left;
  for (const auto &entry : std::filesystem::directory_iterator(config))
    left.insert(entry.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"ARCHIVER.INI", "ARCHIVER.INI.lock"}));
}

}  // namespace
