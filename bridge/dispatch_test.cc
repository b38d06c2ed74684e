/*
 * Checks how a command line becomes a result, first at the table lookup alone and then through the
 * whole dispatch. The dispatch tests share a fixture that clears the recording platform and the
 * global binding, splits a text into arguments, dispatches it and keeps the report flag for
 * inspection. With nothing bound by default, a test that wants an answer from the library puts its
 * own function into the binding first.
 */
#include "bridge/dispatch.h"

#include <gtest/gtest.h>

#include <string>

#include "archiver/archiver_binding.h"
#include "bridge/command_table.h"
#include "tests/support/recording_platform.h"

namespace {

struct WordCase {
  const char *word;
  CommandRow row;
};

TEST(CommandTableTest, MatchesWholeWordsWithoutRegardToAsciiCase) {
  // The 0xC4 literal is written in two pieces because e is a hex digit and would otherwise be read
  // as part of the escape. 0xC4 without its top bit is 0x44, the letter D, so a lookup that masked
  // that bit would match wrongly.
  const WordCase cases[] = {
      {"DePakGetVersion", kRowGetVersion},
      {"depakgetversion", kRowGetVersion},
      {"DEPAKGETVERSION", kRowGetVersion},
      {"dEpAkSeTcUrSoRiNtErVaL", kRowSetCursorInterval},
      {"DePak", kRowArchiveCommand},
      {"depakcheckarchive", kRowCheckArchive},
      {"DePakConfigDialog", kRowConfigDialog},
      {"DePa", kNoRow},
      {"DePakGetVersionX", kNoRow},
      {"DePak ", kNoRow},
      {"", kNoRow},
      // Only ASCII letters fold: 0xC4 is not "D" shifted by 0x80.
      {"\xC4"
       "ePak",
       kNoRow},
      {"DePak\x83\x65", kNoRow},
      {"DePakGetVersion\x01", kNoRow},
  };
  for (const WordCase &c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.word)));
    EXPECT_EQ(FindCommand(c.word), c.row);
  }
}

// Dispatch strips one leading f before the lookup, so a table word starting with f could not be
// reached by its plain spelling. OR with 0x20 folds F (0x46) to f (0x66), which covers both cases.
// Finding each word at its own row shows that no other row answers for it.
TEST(CommandTableTest, NoTableWordBeginsWithTheReportPrefixOrMatchesAnother) {
  for (int row = 0; row < kCommandCount; ++row) {
    SCOPED_TRACE(kCommandTable[row]);
    EXPECT_NE(kCommandTable[row][0] | 0x20, 'f');
    EXPECT_EQ(FindCommand(kCommandTable[row]), row);
  }
}

class DispatchTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetRecordingPlatform();
    g_archiver = ArchiverBinding();
    reportFlag_ = 7;  // the dispatch must clear whatever it finds
  }

  CommandResult Dispatch(const std::string &text) {
    ArgList args = SplitCommandLine(text.c_str());
    CommandResult result = DispatchCommand(args, &reportFlag_);
    // The elements must outlive the dispatch, which reads them; the result is a plain number and
    // survives the release.
    FreeArgList(args.elements, args.count);
    return result;
  }

  uint16_t reportFlag_;
};

struct PrefixCase {
  const char *text;
  CommandResult result;
  uint16_t reportFlag;
};

// The flag is set before the lookup, so it stays 1 even when the rest of the word matches nothing.
// With ffDePakGetVersion one f is taken and fDePakGetVersion is looked up, which fails.
TEST_F(DispatchTest, TakesOneLeadingFAsTheReportPrefix) {
  const PrefixCase cases[] = {
      {"DePakGetVersion", 1, 0},
      {"fDePakGetVersion", 1, 1},
      {"FdepakGETversion", 1, 1},
      {"f", kResultFailed, 1},
      {"F", kResultFailed, 1},
      {"ffDePakGetVersion", kResultFailed, 1},
      {"\"\" DePakGetVersion", kResultFailed, 0},
      {"xDePakGetVersion", kResultFailed, 0},
      {"", kResultFailed, 0},
  };
  for (const PrefixCase &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Dispatch(c.text), c.result);
    EXPECT_EQ(reportFlag_, c.reportFlag);
  }
}

TEST_F(DispatchTest, RowsLackingAnElementTheyReadFailWithoutRunning) {
  // No library is bound, so a row that ran would reach for a null entry
  // point or the settings file; these must stop before.
  const char *cases[] = {
      "DePak",
      "DePakConfigDialog work",
      "DePakCheckArchive work archive",
      "fDePakSetCursorMode work",
      "DePakSetBackGroundMode",
      "DePakSetCursorInterval x",
  };
  for (const char *text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Dispatch(text), kResultFailed);
  }
}

TEST_F(DispatchTest, ARowWhoseEntryPointIsMissingFails) {
  // Both lines carry all the elements their rows read, so the element count does not stop them.
  EXPECT_EQ(Dispatch("DePakGetRunning"), kResultFailed);
  EXPECT_EQ(Dispatch("DePakCheckArchive work a.zip 0"), kResultFailed);
}

TEST_F(DispatchTest, AnIncompleteCommandLineIsNeverCarriedOut) {
  // GetVersion reads element 0 alone and would give 1 here, so the failure comes from the complete
  // flag. The prefix is taken before that flag is tested, hence the 1 below.
  g_recording.failRequest = 3;  // the array, element 0, then element 1 fails
  EXPECT_EQ(Dispatch("fDePakGetVersion lost"), kResultFailed);
  EXPECT_EQ(reportFlag_, 1);
}

// A negative answer that differs from kResultFailed, so a passed-on value cannot be mistaken for a
// failure.
int16_t RunningAnswer() { return -5; }

TEST_F(DispatchTest, GetRunningPassesTheLibrarysAnswerOn) {
  g_archiver.entryPoints[kRowGetRunning] = reinterpret_cast<ProcAddress>(RunningAnswer);
  EXPECT_EQ(Dispatch("depakgetrunning"), -5);
}

}  // namespace
