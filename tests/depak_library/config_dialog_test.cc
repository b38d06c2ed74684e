// DePakConfigDialog: the menu on a terminal, and the report of the options
// that every call leaves, with or without a terminal.
#include <gtest/gtest.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "profile/profile_file.h"
#include "tests/depak_library/library_fixture.h"
#include "tests/depak_library/pseudo_terminal.h"
#include "tests/support/process.h"

namespace {

// Drives the options dialog in two ways and checks its result, its report and the settings file.
// Direct library calls swap this process's stdin and stderr to show that one terminal is not
// enough for a menu, while runs of ovak on a pseudo terminal play scripted conversations with it.
// In both, the report must give the options in force at the end: the saved ones after a save, the
// old ones after a change is dropped.
const int16_t kNotSaved = 0;
const int16_t kSaved = 1;
// A level of -1 stands for the format's default; both values are what the report gives when the
// settings name neither option.
const char kDefaultReport[] = "CompressionLevel=-1\nOverwrite=0\n";

class ConfigDialogTest : public DepakLibraryTest {
 protected:
  // Calls the dialog with only one of stdin and stderr on a terminal, the
  // other on a pipe; stdin holds input that would save a change, were it read.
  int16_t CallWithOneTerminal(int16_t mode, bool stdinOnTerminal, std::string *report) {
    // As menu input this picks the level, sets it to 7 and saves, so a dialog that wrongly read it
    // would show up in the result, the report and the settings file.
    const std::string input = "1\n7\ns\n";
    PseudoTerminal terminal;
    int pipeEnds[2];
    EXPECT_EQ(pipe(pipeEnds), 0);
    if (stdinOnTerminal) {
      terminal.Type(input);
    } else {
      // The six bytes fit in the pipe's buffer, so this write returns although nothing reads yet.
      EXPECT_EQ(write(pipeEnds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    }
    // The library runs inside this process, so descriptors 0 and 2 themselves are replaced; these
    // copies let the test program have its own back after the call.
    int savedStdin = dup(0);
    int savedStderr = dup(2);
    dup2(stdinOnTerminal ? terminal.slave() : pipeEnds[0], 0);
    dup2(stdinOnTerminal ? pipeEnds[1] : terminal.slave(), 2);
    // The filler exposes a missing terminator: strnlen would then run on into the z's, and the
    // report would not match.
    std::vector<char> output(kWorkBufferSize, 'z');
    int16_t result = library_.configDialog(0, output.data(), mode);
    dup2(savedStdin, 0);
    dup2(savedStderr, 2);
    close(savedStdin);
    close(savedStderr);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    *report = std::string(output.data(), strnlen(output.data(), output.size()));
    return result;
  }

  // The fallback of -100 keeps a missing key apart from the real values -1 and 0. The cast brings
  // the number into the signed 16-bit range, where 65535 would read as -1.
  int StoredValue(const char *section, const char *key) {
    return static_cast<int16_t>(
        ProfileReadInt((configFolder_ + "/ARCHIVER.INI").c_str(), section, key, -100));
  }
};

TEST_F(ConfigDialogTest, WithoutATerminalOnlyReportsTheOptions) {
  const std::string settings = "[DEPAK]\nCompressionLevel=4\nOverwrite=1\n";
  WriteSettings(settings);
  // With either stream off the terminal, each mode must give the stored options and leave the file
  // unchanged, to the byte.
  for (bool stdinOnTerminal : {false, true}) {
    for (int16_t mode : {0, 1, 7}) {
      SCOPED_TRACE(std::string(stdinOnTerminal ? "stdin" : "stderr") + " on a terminal, mode " +
                   std::to_string(mode));
      std::string report;
      EXPECT_EQ(CallWithOneTerminal(mode, stdinOnTerminal, &report), kNotSaved);
      EXPECT_EQ(report, "CompressionLevel=4\nOverwrite=1\n");
      EXPECT_EQ(ReadSettings(), settings);
    }
  }
}

TEST_F(ConfigDialogTest, ReportsTheDefaultsWithoutASettingsFile) {
  std::string report;
  EXPECT_EQ(CallWithOneTerminal(0, false, &report), kNotSaved);
  EXPECT_EQ(report, kDefaultReport);
}

// Without a buffer there is nowhere to put the report; the call must still return, and must not
// create a settings file.
TEST_F(ConfigDialogTest, NullOutputReturnsWithoutWriting) {
  EXPECT_EQ(library_.configDialog(0, nullptr, 0), kNotSaved);
  EXPECT_FALSE(FileExists(configFolder_ + "/ARCHIVER.INI"));
}

TEST_F(ConfigDialogTest, OvakWithoutATerminalWritesTheReportToTheWorkFile) {
  WriteSettings("[DEPAK]\nCompressionLevel=8\n");
  std::string work = folder_.Join("work");
  ProcessResult run = RunProcess({folder_.Join("ovak"), "DePakConfigDialog", work, "0"});
  // ovak passes the dialog's result on as its exit status, so 0 here means that nothing was saved.
  // Overwrite is not in the settings and is reported as 0.
  EXPECT_EQ(run.exitStatus, kNotSaved) << run.standardError;
  EXPECT_EQ(run.standardOutput, "");
  std::string report;
  ASSERT_TRUE(ReadFile(work, &report));
  EXPECT_EQ(report, "CompressionLevel=8\nOverwrite=0\n");
}

// One turn of a conversation: typing waits until the awaited text is there. An empty typed makes
// the step a check of the output alone.
struct Step {
  const char *awaited;  // shown on the terminal before typing
  const char *typed;
};

struct DialogCase {
  const char *name;
  std::vector<Step> steps;
  int16_t result;
  const char *report;  // also what [DEPAK] holds afterwards
};

// Each case starts from level 2 and no Overwrite key, which counts as 0. Saving may rewrite
// [DEPAK] but must keep the program's own section, and leaving without saving must keep the whole
// file.
TEST_F(ConfigDialogTest, OnATerminalTheMenuChangesAndSavesOnlyTheLibrarysSection) {
  const char kChoice[] = "choice: ";
  const char kLevelPrompt[] = "or d for the format's default: ";
  const char kQuitPrompt[] = "quit anyway? (y/n): ";
  // This section stands first in the file, so that a comparison of the file's beginning can show
  // it unchanged after a save.
  const std::string programSection = "[HESTRAL]\nGroundMode=1\nCursorMode=1\nRetCode=5\n";
  const std::string settings = programSection + "[DEPAK]\nCompressionLevel=2\n";
  // In the first case the level goes from 2 to 7 and choice 2 turns overwriting from 0 to 1, so
  // both report and file end with 7 and 1. Choosing 2 twice goes 0, 1, 0: that is no change, and q
  // then asks nothing. The \x04 is Ctrl-D, which a terminal at the start of a line takes as end of
  // input.
  const DialogCase cases[] = {
      {"change both and save",
       {{"compression level [2]", "1\n"},
        {kLevelPrompt, "7\n"},
        {"compression level [7]", "2\n"},
        {"overwrite existing files [yes]", ""},
        {kChoice, "s\n"},
        {"options saved", ""}},
       kSaved,
       "CompressionLevel=7\nOverwrite=1\n"},
      {"back to the default and save",
       {{kChoice, "1\n"},
        {kLevelPrompt, "d\n"},
        {"compression level [default]", ""},
        {kChoice, "s\n"}},
       kSaved,
       "CompressionLevel=-1\nOverwrite=0\n"},
      {"a level out of range is refused",
       {{kChoice, "1\n"},
        {kLevelPrompt, "12\n"},
        {"not a compression level: 12", ""},
        {"compression level [2]", ""},
        {kChoice, "s\n"}},
       kSaved,
       "CompressionLevel=2\nOverwrite=0\n"},
      {"quit with a change asks again, then drops it",
       {{kChoice, "1\n"},
        {kLevelPrompt, "9\n"},
        {"compression level [9]", ""},
        {kChoice, "q\n"},
        {kQuitPrompt, "y\n"}},
       kNotSaved,
       "CompressionLevel=2\nOverwrite=0\n"},
      {"anything but y goes back to the menu",
       {{kChoice, "2\n"},
        {kChoice, "q\n"},
        {kQuitPrompt, "n\n"},
        {"overwrite existing files [yes]", ""},
        {kChoice, "s\n"}},
       kSaved,
       "CompressionLevel=2\nOverwrite=1\n"},
      {"quit without a change asks nothing",
       {{kChoice, "2\n"}, {kChoice, "2\n"}, {kChoice, "q\n"}},
       kNotSaved,
       "CompressionLevel=2\nOverwrite=0\n"},
      {"end of input drops the change",
       {{kChoice, "2\n"}, {"overwrite existing files [yes]", ""}, {kChoice, "\x04"}},
       kNotSaved,
       "CompressionLevel=2\nOverwrite=0\n"},
      {"end of input at the question drops the change",
       {{kChoice, "2\n"}, {kChoice, "q\n"}, {kQuitPrompt, "\x04"}},
       kNotSaved,
       "CompressionLevel=2\nOverwrite=0\n"},
      {"an unknown choice asks again",
       {{kChoice, "x\n"}, {"unknown choice: x", ""}, {kChoice, "q\n"}},
       kNotSaved,
       "CompressionLevel=2\nOverwrite=0\n"},
  };
  for (const DialogCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, since an earlier one may have saved other values.
    WriteSettings(settings);
    std::string work = folder_.Join("work");
    PseudoTerminal terminal;
    TerminalProgram ovak =
        StartOnTerminal({folder_.Join("ovak"), "DePakConfigDialog", work, "0"}, {}, &terminal);
    for (const Step &step : c.steps) {
      ASSERT_TRUE(terminal.WaitFor(step.awaited)) << "no \"" << step.awaited << "\" in\n"
                                                  << terminal.shown();
      terminal.Type(step.typed);
    }
    std::string standardOutput;
    EXPECT_EQ(FinishProgram(ovak, &standardOutput), c.result) << terminal.shown();
    // The menu belongs on the terminal; standard output must stay empty even while it is in use.
    EXPECT_EQ(standardOutput, "");
    // The end of input leaves the prompt's line ended, nothing after it.
    if (std::string(c.steps.back().typed) == "\x04") {
      terminal.WaitFor("\n", 2000);
      const std::string &shown = terminal.shown();
      // Both prompts end in a colon and a space, and the terminal shows a newline as \r\n, so
      // these four characters prove that the line was ended and nothing followed.
      EXPECT_EQ(": \r\n", shown.substr(shown.size() - 4)) << shown;
    }
    std::string report;
    ASSERT_TRUE(ReadFile(work, &report));
    EXPECT_EQ(report, c.report);
    if (c.result == kNotSaved) {
      EXPECT_EQ(ReadSettings(), settings);
    } else {
      // Rebuilds the report from the stored values, so that the file and the report are held to
      // the same text.
      EXPECT_EQ("CompressionLevel=" + std::to_string(StoredValue("DEPAK", "CompressionLevel")) +
                    "\nOverwrite=" + std::to_string(StoredValue("DEPAK", "Overwrite")) + "\n",
                c.report);
      EXPECT_EQ(ReadSettings().compare(0, programSection.size(), programSection), 0)
          << "[HESTRAL] changed:\n"
          << ReadSettings();
    }
  }
}

// Mode 1 must skip the menu even where a terminal is there to show it.
TEST_F(ConfigDialogTest, ReportOnlyModeNeverAsksOnATerminal) {
  std::string work = folder_.Join("work");
  PseudoTerminal terminal;
  TerminalProgram ovak =
      StartOnTerminal({folder_.Join("ovak"), "DePakConfigDialog", work, "1"}, {}, &terminal);
  std::string standardOutput;
  EXPECT_EQ(FinishProgram(ovak, &standardOutput), kNotSaved);
  // Gives a late prompt time to appear before the search; running out of time is the good outcome,
  // so the result is not checked.
  terminal.WaitFor("choice", 200);
  EXPECT_EQ(terminal.shown().find("choice"), std::string::npos) << terminal.shown();
  std::string report;
  ASSERT_TRUE(ReadFile(work, &report));
  EXPECT_EQ(report, kDefaultReport);
}

}  // namespace
