// The system's own request to stop (here SIGINT) is only noted
// while the command's handling is in place, and the caller's handling is
// back once it ends; a request through the engine notes the same.
#include "depak/engine/interruption.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace {

volatile sig_atomic_t g_callerSaw = 0;
void CallerHandler(int) { g_callerSaw = g_callerSaw + 1; }
bool CallerSaw() { return g_callerSaw > 0; }
struct sigaction g_before;
void InstallCallerHandler() {
  struct sigaction handler = {};
  handler.sa_handler = CallerHandler;
  sigaction(SIGINT, &handler, &g_before);
}
void RemoveCallerHandler() { sigaction(SIGINT, &g_before, nullptr); }

TEST(InterruptionTest, AnInterruptIsNotedWhileCaughtAndTheCallersAgainAfter) {
  InstallCallerHandler();
  {
    ScopedInterruptHandling handling;
    EXPECT_FALSE(WorkInterrupted());
    ASSERT_EQ(0, raise(SIGINT));
    EXPECT_TRUE(WorkInterrupted());
    EXPECT_FALSE(CallerSaw()) << "the caller's handler ran during the command";
  }
  ASSERT_EQ(0, raise(SIGINT));
  EXPECT_TRUE(CallerSaw()) << "the caller's handler is not back";
  RemoveCallerHandler();
}

// A request from the engine's caller (DepakEngineRequestStop) notes the same
// flag, and a new command starts without it.
TEST(InterruptionTest, ARequestToStopIsNotedAndForgottenByTheNextCommand) {
  {
    ScopedInterruptHandling handling;
    NoteInterruption(kInterruptedOnRequest);
    EXPECT_TRUE(WorkInterrupted());
  }
  ScopedInterruptHandling next;
  EXPECT_FALSE(WorkInterrupted());
}

}  // namespace
