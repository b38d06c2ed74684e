// A private installation of ovak and DEPAK.DLL with its worker over the test
// build of the engine (depak-test-engine.so as depak-engine.so: faults
// chosen by DEPAK_TEST_FAULT, entry name checks off), a settings folder with
// a small memory bound and a short watchdog, and a work folder holding
// arc.zip (one.txt) and two.txt.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

const int kTestWatchdogSeconds = 2;
const int kTestMemoryLimitMb = 256;

class TestEngineTest : public testing::Test {
 protected:
  void SetUp() override;

  // The options of a run in the work folder; fault may be empty.
  ProcessOptions Options(const std::string &fault);
  // Runs the private ovak with args (the command word first) in the work folder.
  ProcessResult Ovak(const std::string &fault, std::vector<std::string> args);
  // RetCode of the last f-prefixed run, "(none)" when there is none.
  std::string RetCode();
  // The work file work.txt in the work folder.
  std::string Report();

  ScopedTempDir dir_;
  std::string work_ = dir_.Join("work");
  std::string archive_;  // the bytes of arc.zip
};
