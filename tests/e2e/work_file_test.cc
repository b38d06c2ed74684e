// The work file holds exactly the bytes that the library left before its
// first NUL, and a work file that cannot be opened is reported with its path.

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/ovak_test.h"
#include "tests/e2e/utf8_text.h"

namespace {

// The two rows that fill the work file: the arguments after the work file,
// and the library call that they make.
struct FillingRow {
  std::string word;
  std::vector<std::string> tail;
  std::string call;
};

const FillingRow kFillingRows[] = {
    {"DePak", {"x"}, "DePak [x] 65529"},
    {"DePakConfigDialog", {"0"}, "DePakConfigDialog 0 0"},
};

std::vector<std::string> Command(const std::string &prefix, const FillingRow &row,
                                 const std::string &workFile) {
  std::vector<std::string> args = {prefix + row.word, workFile};
  args.insert(args.end(), row.tail.begin(), row.tail.end());
  return args;
}

// Windows keeps a name's bytes as Unicode, takes a backslash for a folder
// separator and drops blanks at the end of a name.
bool IsNameWindowsKeeps(const std::string &name) {
  return !name.empty() && name.back() != ' ' &&
         std::all_of(name.begin(), name.end(),
                     [](unsigned char c) { return c >= 0x20 && c < 0x7F && c != '\\'; });
}

std::string Hex(const std::string &bytes) {
  std::string hex;
  for (unsigned char byte : bytes) {
    char pair[3];
    snprintf(pair, sizeof pair, "%02x", byte);
    hex += pair;
  }
  return hex;
}

std::string EveryByteButNul() {
  std::string bytes;
  for (int byte = 1; byte <= 0xFF; ++byte) bytes += static_cast<char>(byte);
  return bytes;
}

struct OutputCase {
  std::string name;
  std::string output;  // what the library leaves
  bool terminated;
  std::string workFile;
};

TEST_F(OvakTest, TheWorkFileHoldsTheLibrarysTextByteForByte) {
  const OutputCase cases[] = {
      {"empty text", "", true, ""},
      {"plain text", "abc", true, "abc"},
      {"CRLF lines", "line 1\r\nline 2\r\n", true, "line 1\r\nline 2\r\n"},
      {"every byte", EveryByteButNul() + "\r\n", true, EveryByteButNul() + "\r\n"},
      {"text up to its NUL", std::string("ab\0cd", 5), true, "ab"},
      {"no NUL after the text", "abc", false, "abc"},
  };
  const std::string longerOldContent(1000, 'o');
  for (const FillingRow &row : kFillingRows) {
    for (const OutputCase &c : cases) {
      SCOPED_TRACE(row.word + ": " + c.name);
      Script(row.word + " output " + Hex(c.output) + "\n" +
             (c.terminated ? "" : row.word + " no-nul\n"));
      std::string workFile = workFolder_ + "/work.txt";
      WriteFile(workFile, longerOldContent);
      EXPECT_EQ(Run(Command("", row, "work.txt")).exitStatus, 0);
      std::string written;
      ASSERT_TRUE(ReadFile(workFile, &written));
      EXPECT_EQ(written, c.workFile);
    }
  }
}

TEST_F(OvakTest, ALibraryThatLeavesNoNulIsBoundedByTheBuffer) {
  std::string many(70000, 'x');
  WriteFile(temp_.Join("many.txt"), many);
  for (const FillingRow &row : kFillingRows) {
    SCOPED_TRACE(row.word);
    Script(row.word + " output-file " + temp_.Join("many.txt") + "\n" + row.word + " no-nul\n");
    EXPECT_EQ(Run(Command("", row, "work.txt")).exitStatus, 0);
    std::string written;
    ASSERT_TRUE(ReadFile(workFolder_ + "/work.txt", &written));
    EXPECT_EQ(written, std::string(65530, 'x'));
  }
}

TEST_F(OvakTest, TheWorkFileIsOpenedOnlyAfterTheLibraryReturns) {
  // The fake hands back what the work file holds during its call: had ovak
  // emptied the file before, the library would hand back nothing.
  for (const FillingRow &row : kFillingRows) {
    SCOPED_TRACE(row.word);
    std::string workFile = workFolder_ + "/work.txt";
    WriteFile(workFile, "what the caller left");
    Script(row.word + " output-file " + workFile + "\n");
    EXPECT_EQ(Run(Command("", row, "work.txt")).exitStatus, 0);
    std::string written;
    ASSERT_TRUE(ReadFile(workFile, &written));
    EXPECT_EQ(written, "what the caller left");
  }
}

TEST_F(OvakTest, TheWorkFileNameIsTakenAsItStands) {
  const std::string names[] = {"my out.txt", " lead and trail ", "\x83\x66\x81\x5b\x83\x5e.txt",
                               "\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf.txt", "back\\slash"};
  Script("DePak output 6f6b\nDePakConfigDialog output 6f6b\n");
  for (const FillingRow &row : kFillingRows) {
    for (const std::string &name : names) {
      SCOPED_TRACE(row.word + ": [" + name + "]");
      if (UnderWine() && !IsNameWindowsKeeps(name)) continue;
      EXPECT_EQ(Run(Command("", row, name)).exitStatus, 0);
      std::string written;
      ASSERT_TRUE(ReadFile(workFolder_ + "/" + name, &written));
      EXPECT_EQ(written, "ok");
      unlink((workFolder_ + "/" + name).c_str());
    }
  }
  EXPECT_EQ(rmdir(workFolder_.c_str()), 0) << "the run left other files in the work folder";
}

// Makes the case in which path cannot be opened for writing.
struct UnwritableCase {
  std::string name;
  std::string path;  // relative to the test folder
  bool asNobody;
};

class WorkFileErrorTest : public OvakTest {
 protected:
  void TearDown() override {
    if (!immutablePath_.empty()) RunProcess({"/usr/bin/chattr", "-i", immutablePath_});
  }

  // Sets the case up; a case that cannot be set up fails the test.
  void Prepare(const UnwritableCase &c) {
    if (c.name == "a folder" && !FileExists(temp_.Join(c.path))) {
      ASSERT_EQ(mkdir(temp_.Join(c.path).c_str(), 0755), 0);
    }
    if (c.name == "a read-only file") {
      if (UnderWine()) {
        // Wine runs as the prefix's owner, root here, who writes any file but an immutable one.
        if (!immutablePath_.empty()) return;
        immutablePath_ = temp_.Join(c.path);
        WriteFile(immutablePath_, "kept");
        ASSERT_EQ(RunProcess({"/usr/bin/chattr", "+i", immutablePath_}).exitStatus, 0)
            << "cannot make " << c.path << " immutable";
        return;
      }
      WriteFile(temp_.Join(c.path), "kept");
      ASSERT_EQ(chmod(temp_.Join(c.path).c_str(), 0444), 0);
      OpenToEveryone();
      ProcessOptions asNobody;
      asNobody.runAsUser = "nobody";
      ASSERT_EQ(RunProcess({"/usr/bin/test", "-w", temp_.Join(c.path)}, asNobody).exitStatus, 1)
          << "the user nobody can write " << c.path;
    }
  }

  std::string immutablePath_;  // a file made immutable, to be freed again
};

TEST_F(WorkFileErrorTest, AWorkFileThatCannotBeOpenedIsReportedWithItsPath) {
  const UnwritableCase cases[] = {
      {"a missing folder", "missing/work.txt", false},
      {"a missing folder in UTF-8", "\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf/work.txt", false},
      {"a folder", "folder", false},
      {"a read-only file", "work/read-only.txt", true},
  };
  for (const FillingRow &row : kFillingRows) {
    for (const UnwritableCase &c : cases) {
      SCOPED_TRACE(row.word + ": " + c.name);
      // A Windows path is code page text, and the message shows it as code page 932.
      if (UnderWine() && c.name == "a missing folder in UTF-8") continue;
      ClearRecords();
      std::string path = temp_.Join(c.path);
      ASSERT_NO_FATAL_FAILURE(Prepare(c));
      Script(row.word + " result 3\n" + row.word + " output 6f6b\n");
      ProcessOptions options;
      if (c.asNobody && !UnderWine()) options.runAsUser = "nobody";

      ProcessResult run = Run(Command("f", row, path), options);
      EXPECT_EQ(run.exitStatus, 37);
      EXPECT_EQ(run.standardError, WorkFileMessage(path));
      EXPECT_EQ(Setting("RetCode"), "-32731");
      ASSERT_FALSE(Calls().empty());
      EXPECT_EQ(Calls().back(), row.call);

      EXPECT_EQ(Run(Command("", row, path), options).exitStatus, 37);
      std::string content;
      if (c.name == "a read-only file") {
        EXPECT_TRUE(ReadFile(path, &content) && content == "kept");
      }
      if (c.name == "a missing folder") {
        EXPECT_FALSE(FileExists(temp_.Join("missing")));
      }
    }
  }
}

TEST_F(OvakTest, TheWorkFileMessageIsUtf8WhateverBytesThePathHolds) {
  std::string path = temp_.Join("\xff\x80missing/work.txt");
  ProcessResult run = Run({"DePak", path});
  EXPECT_EQ(run.exitStatus, 37);
  const std::string start = WorkFileMessage("").substr(0, WorkFileMessage("").size() - 1);
  EXPECT_EQ(run.standardError.rfind(start, 0), 0u) << run.standardError;
  EXPECT_NE(run.standardError.find(temp_.path()), std::string::npos) << run.standardError;
  EXPECT_EQ(std::count(run.standardError.begin(), run.standardError.end(), '\n'), 1);
  EXPECT_TRUE(IsUtf8(run.standardError)) << run.standardError;
}

}  // namespace
