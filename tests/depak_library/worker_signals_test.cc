// SIGINT, SIGTERM and SIGHUP while the worker runs: the caller's process
// lives, the worker gets the signal, the caller gets the interrupted result
// and its own handlers back. A signal the caller ignores stays ignored.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "depak/result_codes.h"
#include "tests/depak_library/library_fixture.h"

namespace {

volatile sig_atomic_t callerHandlerRuns = 0;

void CallerHandler(int) { callerHandlerRuns = callerHandlerRuns + 1; }

class WorkerSignalTest : public DepakLibraryTest {
 protected:
  // Runs DePak "wait" on a thread, sends signal once the worker waits, then
  // lets the worker go a moment later. The result of DePak.
  int16_t SignalDuringWork(int signal) {
    std::string started = folder_.Join("started");
    std::string release = folder_.Join("release");
    unlink(started.c_str());
    unlink(release.c_str());
    std::thread call([&] { RunDePak("wait " + started + " " + release); });
    for (int waited = 0; waited < 20000 && !FileExists(started); waited += 5) usleep(5000);
    EXPECT_TRUE(FileExists(started));
    kill(getpid(), signal);
    usleep(200000);
    WriteFile(release, "");
    call.join();
    return lastResult_;
  }
};

TEST_F(WorkerSignalTest, ASignalEndsTheWorkNotTheCallerAndTheCallersHandlerComesBack) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    struct sigaction mine = {}, old, after;
    mine.sa_handler = CallerHandler;
    sigemptyset(&mine.sa_mask);
    ASSERT_EQ(0, sigaction(signal, &mine, &old));
    callerHandlerRuns = 0;
    EXPECT_EQ(kDepakInterrupted, SignalDuringWork(signal));
    EXPECT_EQ(0, callerHandlerRuns) << "the caller's handler ran during the work";
    ASSERT_EQ(0, sigaction(signal, nullptr, &after));
    EXPECT_EQ(after.sa_handler, CallerHandler);
    raise(signal);
    EXPECT_EQ(1, callerHandlerRuns);
    sigaction(signal, &old, nullptr);
  }
}

TEST_F(WorkerSignalTest, ASignalTheCallerIgnoresStaysIgnored) {
  struct sigaction ignore = {}, old, after;
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(0, sigaction(SIGTERM, &ignore, &old));
  EXPECT_EQ(kDepakOk, SignalDuringWork(SIGTERM));
  ASSERT_EQ(0, sigaction(SIGTERM, nullptr, &after));
  EXPECT_EQ(after.sa_handler, SIG_IGN);
  sigaction(SIGTERM, &old, nullptr);
}

}  // namespace
