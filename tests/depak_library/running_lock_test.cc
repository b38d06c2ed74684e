// DePakGetRunning: the running lock that archive work holds, seen from the
// same process and from others, and the runtime folders it refuses.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "depak/result_codes.h"
#include "tests/depak_library/library_fixture.h"
#include "tests/depak_library/observation.h"
#include "tests/support/process.h"

namespace {

const int kStartLimitMs = 30000;

// Waits, bounded, for a file that the stand-in engine makes once it works.
bool AppearsInTime(const std::string &path) {
  // At most 6000 sleeps of 5 ms. Only the sleeps are counted, so the real wait can be somewhat
  // longer than the limit.
  for (int waited = 0; waited < kStartLimitMs; waited += 5) {
    if (FileExists(path)) return true;
    usleep(5000);
  }
  return false;
}

// 0 reports a missing user. It is root's own id, so callers can rule out both with one check.
uid_t NobodyUid() {
  struct passwd *nobody = getpwnam("nobody");
  return nobody ? nobody->pw_uid : 0;
}

// Work started here makes its STARTED file once it is under way and ends after the release file
// appears, so a test can look at the lock in between. The thread uses the fixture's members and
// has to be joined before the fixture goes away.
class RunningLockTest : public DepakLibraryTest {
 protected:
  // Starts DePak "wait STARTED RELEASE" on a thread of its own.
  std::thread StartWaitingWork(const std::string &started) {
    std::string commandLine = "wait " + started + " " + release_;
    // The command line is captured by value because the local string is gone once this method
    // returns, while the thread may still need it.
    return std::thread([this, commandLine] {
      std::vector<char> output(kWorkBufferSize);
      library_.dePak(commandLine.c_str(), output.data(), kOutputLimit);
    });
  }
  // All work started by StartWaitingWork waits for this same file, so one call frees every such
  // thread.
  void Release() { WriteFile(release_, ""); }

  std::string release_ = folder_.Join("release");
};

TEST_F(RunningLockTest, IdleWithoutALockFileAndAfterTheWorkEnds) {
  EXPECT_EQ(library_.getRunning(), 0);
  std::string observed = RunDePak("observe");
  EXPECT_EQ(ObservedValue(observed, "running"), 1) << observed;
  // The lock file outlives the work, and the next line still expects 0: a file that merely exists
  // does not count as running work.
  EXPECT_TRUE(FileExists(runtimeFolder_ + "/depak/running.lock"));
  EXPECT_EQ(library_.getRunning(), 0);
}

TEST_F(RunningLockTest, ArchiveChecksHoldTheLockToo) {
  std::string archive = folder_.Join("archive");
  // The observation made during the check is read back from this file, so the archive doubles as
  // the output.
  WriteFile(archive, "");
  ASSERT_EQ(library_.checkArchive(archive.c_str(), 1), 1);
  std::string observed;
  ReadFile(archive, &observed);
  EXPECT_EQ(ObservedValue(observed, "running"), 1) << observed;
  EXPECT_EQ(library_.getRunning(), 0);
}

TEST_F(RunningLockTest, SeveralOperationsRunAtOnce) {
  std::thread first = StartWaitingWork(folder_.Join("first-started"));
  std::thread second = StartWaitingWork(folder_.Join("second-started"));
  // Both get under way while neither has ended: the lock is shared.
  EXPECT_TRUE(AppearsInTime(folder_.Join("first-started")));
  // These are expectations, not assertions, so that a failure still reaches Release and the joins.
  // Leaving the test with a joinable std::thread would end the whole process.
  EXPECT_TRUE(AppearsInTime(folder_.Join("second-started")));
  EXPECT_EQ(library_.getRunning(), 1);
  Release();
  first.join();
  second.join();
  EXPECT_EQ(library_.getRunning(), 0);
}

TEST_F(RunningLockTest, AnotherProcessSeesOvakWorking) {
  std::string ovak = folder_.Join("ovak");
  std::string started = folder_.Join("started");
  ProcessResult work;
  std::thread worker([&] {
    work = RunProcess({ovak, "DePak", folder_.Join("work"), "wait", started, release_});
  });
  ASSERT_TRUE(AppearsInTime(started));
  EXPECT_EQ(RunProcess({ovak, "DePakGetRunning"}).exitStatus, 1);
  Release();
  worker.join();
  // The worker thread writes the result, so it may be read only after the join.
  EXPECT_EQ(work.exitStatus, kDepakOk) << work.standardError;
  ProcessResult idle = RunProcess({ovak, "DePakGetRunning"});
  EXPECT_EQ(idle.exitStatus, 0) << idle.standardError;
  EXPECT_EQ(idle.standardOutput, "");
}

TEST_F(RunningLockTest, RefusesALockFolderOrFileThatAnotherUserCouldControl) {
  const uid_t nobody = NobodyUid();
  ASSERT_NE(nobody, 0u) << "the user nobody is needed";
  std::string lockFolder = runtimeFolder_ + "/depak";
  std::string elsewhere = folder_.Join("elsewhere");
  struct Case {
    const char *name;
    std::function<bool()> makeFolder;
  } cases[] = {
      {"folder is a symbolic link",
       [&] { return symlink(elsewhere.c_str(), lockFolder.c_str()) == 0; }},
      {"folder owned by another user",
       [&] {
         // The group of -1 leaves the group as it is, so the owner is the only thing wrong with
         // this folder.
         return mkdir(lockFolder.c_str(), 0700) == 0 && chown(lockFolder.c_str(), nobody, -1) == 0;
       }},
      {"folder writable by the group",
       [&] {
         // The umask can strip the group's write bit from the mode given to mkdir, but it does not
         // affect chmod.
         return mkdir(lockFolder.c_str(), 0700) == 0 && chmod(lockFolder.c_str(), 0770) == 0;
       }},
      {"folder writable by others",
       [&] {
         // 0703 gives others write and search permission and the group nothing, so this case
         // cannot pass on the group check alone.
         return mkdir(lockFolder.c_str(), 0700) == 0 && chmod(lockFolder.c_str(), 0703) == 0;
       }},
      {"lock file is a symbolic link",
       [&] {
         // The link dangles, because elsewhere is made empty. Opening it with creation and
         // following it would make elsewhere/running.lock, which the check in the loop looks for.
         return mkdir(lockFolder.c_str(), 0700) == 0 &&
                symlink((elsewhere + "/running.lock").c_str(),
                        (lockFolder + "/running.lock").c_str()) == 0;
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // rm removes a symbolic link itself and not its target, so both paths are named to start each
    // case afresh.
    ASSERT_EQ(system(("rm -rf '" + lockFolder + "' '" + elsewhere + "'").c_str()), 0);
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_TRUE(c.makeFolder()) << "cannot set the case up";
    std::string observed = RunDePak("observe");
    EXPECT_EQ(lastResult_, kDepakOk);
    // The work runs, but unseen, and nothing was made through a link.
    EXPECT_EQ(ObservedValue(observed, "running"), 0) << observed;
    EXPECT_FALSE(FileExists(elsewhere + "/running.lock"));
    EXPECT_EQ(library_.getRunning(), 0);
  }
}

TEST_F(RunningLockTest, FallsBackToAFolderInTmpMadeForTheUserAlone) {
  // Run as nobody, so that the folder is this test's to remove and make anew.
  const uid_t nobody = NobodyUid();
  ASSERT_NE(nobody, 0u) << "the user nobody is needed";
  // The name ends in the numeric user id: an id of 65534 gives /tmp/depak-65534.
  std::string fallback = "/tmp/depak-" + std::to_string(nobody);
  std::string shared = folder_.Join("shared");
  ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
  // A umask such as 022 would have cut the mkdir above down to 0755, and nobody has to create
  // files in here.
  ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
  // Nobody also needs search permission on the fixture's folder to reach ovak and the shared
  // folder.
  ASSERT_EQ(chmod(folder_.path().c_str(), 0755), 0);
  // An empty, a relative and a missing runtime folder must each lead to the fallback.
  for (const char *runtimeFolder : {"", "relative/run", "/nonexistent/run"}) {
    SCOPED_TRACE(runtimeFolder);
    // Without this, the folder left by the previous round would hide a failure to make it.
    ASSERT_EQ(system(("rm -rf '" + fallback + "'").c_str()), 0);
    ProcessOptions asNobody;
    asNobody.runAsUser = "nobody";
    asNobody.environment = {std::string("XDG_RUNTIME_DIR=") + runtimeFolder,
                            "XDG_CONFIG_HOME=" + shared};
    std::string work = shared + "/work";
    ProcessResult run = RunProcess({folder_.Join("ovak"), "DePak", work, "observe"}, asNobody);
    ASSERT_EQ(run.exitStatus, kDepakOk) << run.standardError;
    std::string observed;
    ReadFile(work, &observed);
    EXPECT_EQ(ObservedValue(observed, "running"), 1) << observed;
    struct stat status;
    // lstat does not follow links, so a symbolic link to a directory would fail the check below.
    ASSERT_EQ(lstat(fallback.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(status.st_uid, nobody);
    EXPECT_TRUE(FileExists(fallback + "/running.lock"));
  }
}

}  // namespace
