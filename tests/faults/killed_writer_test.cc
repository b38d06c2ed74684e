// Settings writers killed at random moments, over and over: after each kill
// the file holds one of the two values whole, with the other sections as they
// were, and the next writer is not misled by the new files that killed ones
// left behind, not even one that happens to get the same process number.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "profile/profile_file.h"
#include "profile/profile_write_step.h"
#include "tests/support/folder_entries.h"
#include "tests/faults/lock_probe.h"
#include "tests/support/temp_dir.h"

namespace {

const char kName[] = "ARCHIVER.INI";
const char kLockName[] = "ARCHIVER.INI.lock";
const char *const kValues[] = {"1", "4444"};

std::string Settings(const std::string &cursorMode) {
  return "; shared with other programs\r\n[Before]\r\nalpha = 1\r\n\r\n[HESTRAL]\r\nCursorMode=" +
         cursorMode + "\r\n[After]\r\nomega=2\r\n";
}

std::string Content(const std::string &path) {
  std::string content;
  return ReadFile(path, &content) ? content : "(missing)";
}

// Writes the two values in turn until killed, starting with the one that the
// file does not hold so that its first write changes the file; a byte on
// readyPipe tells that the first write is done.
[[noreturn]] void WriteInTurnUntilKilled(const std::string &path, int readyPipe) {
  size_t next = ProfileReadInt(path.c_str(), "HESTRAL", "CursorMode", 0) == 1 ? 1 : 0;
  for (bool first = true;; first = false, next = 1 - next) {
    if (!ProfileWriteString(path.c_str(), "HESTRAL", "CursorMode", kValues[next])) _exit(1);
    if (first && write(readyPipe, "w", 1) != 1) _exit(2);
  }
}

int WaitFor(pid_t child) {
  int status = 0;
  return waitpid(child, &status, 0) == child ? status : -1;
}

bool KilledBySigkill(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }

class KilledWriterTest : public testing::Test {
 protected:
  std::map<std::string, std::string> LeftBehind() const {
    std::map<std::string, std::string> files = FolderContents(dir_.path());
    files.erase(kName);
    files.erase(kLockName);
    return files;
  }

  ScopedTempDir dir_;
  const std::string path_ = dir_.Join(kName);
};

TEST_F(KilledWriterTest, AWriterKilledAtRandomMomentsLeavesOneWholeValue) {
  const int kKills = 200;
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> delayMicroseconds(0, 2000);
  WriteFile(path_, Settings(kValues[0]));

  for (int kill = 1; kill <= kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t writer = fork();
    if (writer == 0) {
      close(ready[0]);
      WriteInTurnUntilKilled(path_, ready[1]);
    }
    close(ready[1]);
    char byte;
    bool wroteOnce = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    usleep(static_cast<useconds_t>(delayMicroseconds(random)));
    ::kill(writer, SIGKILL);
    int status = WaitFor(writer);
    ASSERT_TRUE(wroteOnce && KilledBySigkill(status)) << "the writer failed, status " << status;

    std::string content = Content(path_);
    ASSERT_TRUE(content == Settings(kValues[0]) || content == Settings(kValues[1])) << content;
    ASSERT_TRUE(LockIsFree(dir_.Join(kLockName))) << "the lock outlived its writer";
  }

  // A writer after all those kills stores its value beside what they left.
  std::map<std::string, std::string> strays = LeftBehind();
  for (const auto &stray : strays)
    EXPECT_EQ(stray.first.rfind(std::string(kName) + ".", 0), 0u) << stray.first;
  uint16_t cursorMode = ProfileReadInt(path_.c_str(), "HESTRAL", "CursorMode", 0);
  ASSERT_TRUE(ProfileWriteString(path_.c_str(), "HESTRAL", "Interval", "5"));
  std::string expected = Settings(std::to_string(cursorMode));
  expected.insert(expected.find("[After]"), "Interval=5\r\n");
  EXPECT_EQ(Content(path_), expected);
  EXPECT_EQ(LeftBehind(), strays);
}

TEST_F(KilledWriterTest, ANewFileNameThatAKilledWriterLeftIsNotReused) {
  WriteFile(path_, Settings(kValues[0]));

  // What a writer killed right after making its new file leaves beside the old one.
  pid_t killed = fork();
  if (killed == 0) {
    setenv("OVAK_TEST_KILL_AT_STEP", std::to_string(kProfileNewFileCreated).c_str(), 1);
    ProfileWriteString(path_.c_str(), "HESTRAL", "CursorMode", kValues[1]);
    _exit(1);
  }
  ASSERT_TRUE(KilledBySigkill(WaitFor(killed)));
  std::map<std::string, std::string> stray = LeftBehind();
  ASSERT_EQ(stray.size(), 1u);
  // A new file is named after the process and a count of the writer's
  // attempts, which a forked writer carries on from this process.
  const std::string strayName = stray.begin()->first;
  const std::string killedPrefix = std::string(kName) + ".new-" + std::to_string(killed) + "-";
  ASSERT_EQ(strayName.rfind(killedPrefix, 0), 0u)
      << strayName << ": new files are named otherwise now, so the case below makes no collision";
  const int firstSerial = std::stoi(strayName.substr(killedPrefix.size()));

  // Files named as a killed writer with the next writer's process number
  // would have left them, as once the numbers wrap: the writer must pick
  // another name and leave them alone.
  ASSERT_EQ(unlink(dir_.Join(strayName).c_str()), 0);
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t writer = fork();
  if (writer == 0) {
    close(go[1]);
    char byte;
    if (read(go[0], &byte, 1) != 1) _exit(2);
    _exit(ProfileWriteString(path_.c_str(), "HESTRAL", "CursorMode", kValues[1]) ? 0 : 1);
  }
  close(go[0]);
  std::map<std::string, std::string> taken;
  for (int serial = firstSerial; serial < firstSerial + 3; ++serial) {
    std::string name =
        std::string(kName) + ".new-" + std::to_string(writer) + "-" + std::to_string(serial);
    taken[name] = "left by a killed writer " + std::to_string(serial);
    WriteFile(dir_.Join(name), taken[name]);
  }
  ASSERT_EQ(write(go[1], "g", 1), 1);
  close(go[1]);
  int status = WaitFor(writer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write failed";
  EXPECT_EQ(Content(path_), Settings(kValues[1]));
  EXPECT_EQ(LeftBehind(), taken);
}

}  // namespace
