// ovak installed: by cmake --install into a scratch prefix and from the .deb
// into a scratch root, run from another folder, through the bin/ link and
// as the real file, with its manual pages where man finds them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

// This path has no leading slash and is relative to the install prefix, so the same string can
// follow "../" in a link target, "./usr/" in a .deb listing and the prefix itself.
const std::string kPrivate = std::string(OVAK_LIBDIR) + "/ovak";

// Returns the link's text as stored, without following it. readlink writes no terminating zero, so
// the string is built from the returned length. A missing path or a regular file gives "", which
// matches no expected target.
std::string Linked(const std::string &path) {
  char target[4096];
  ssize_t length = readlink(path.c_str(), target, sizeof target);
  return length < 0 ? "" : std::string(target, static_cast<size_t>(length));
}

// Standard output must stay empty because the commands write their report to the file named in
// their arguments. Both checks are non-fatal, so the caller goes on to its next step.
void ExpectRuns(const ProcessResult &run, int status = 0) {
  EXPECT_EQ(status, run.exitStatus) << run.standardError;
  EXPECT_EQ("", run.standardOutput);
}

// Packs, lists and extracts with program, in a folder of its own far from
// the build and the installation.
void ExpectArchiveWork(const std::string &program) {
  // The same steps run for several installed paths; the trace tells which one a failure belongs
  // to.
  SCOPED_TRACE(program);
  ScopedTempDir work;
  ASSERT_EQ(0, mkdir(work.Join("docs").c_str(), 0755));
  WriteFile(work.Join("docs/readme.txt"), "read me\n");
  ProcessOptions here;
  // The commands name w.txt, docs.tar.gz and out without a folder, so all three resolve here.
  here.workingDirectory = work.path();
  ExpectRuns(RunProcess({program, "DePak", "w.txt", "a", "docs.tar.gz", "docs"}, here));
  std::string report;
  ASSERT_TRUE(ReadFile(work.Join("w.txt"), &report));
  // The count is 2 because the folder itself is an entry beside the one file in it.
  EXPECT_EQ("added: docs\nadded: docs/readme.txt\nadded 2 entries to docs.tar.gz\n", report);
  ExpectRuns(RunProcess({program, "DePak", "w.txt", "l", "-s", "docs.tar.gz"}, here));
  ASSERT_TRUE(ReadFile(work.Join("w.txt"), &report));
  // The tab before and the newline after pin the whole name as the last column, so a longer path
  // ending in docs/readme.txt would not match.
  EXPECT_NE(std::string::npos, report.find("\tdocs/readme.txt\n")) << report;
  ExpectRuns(RunProcess({program, "DePak", "w.txt", "x", "docs.tar.gz", "-o", "out"}, here));
  std::string extracted;
  ASSERT_TRUE(ReadFile(work.Join("out/docs/readme.txt"), &extracted));
  EXPECT_EQ("read me\n", extracted);
  // This command is expected to exit with 1 for the archive just made, hence the explicit status
  // in place of the default 0.
  ExpectRuns(RunProcess({program, "DePakCheckArchive", "w.txt", "docs.tar.gz", "1"}, here), 1);
}

// One installation serves the whole suite, so tests must leave the prefix as they found it. Its
// result is kept and asserted in SetUp, which makes each test fail with the installer's output
// instead of running against an incomplete tree.
class InstalledTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = new ScopedTempDir;
    installed_ =
        RunProcess({CMAKE_PROGRAM, "--install", BuildPath(""), "--prefix", prefix_->path()});
  }
  static void TearDownTestSuite() {
    delete prefix_;
    prefix_ = nullptr;
  }
  void SetUp() override { ASSERT_EQ(0, installed_.exitStatus) << installed_.standardOutput; }

  static ScopedTempDir *prefix_;
  static ProcessResult installed_;
};

ScopedTempDir *InstalledTest::prefix_ = nullptr;
ProcessResult InstalledTest::installed_;

TEST_F(InstalledTest, KeepsTheLibraryBesideTheRealProgramWithARelativeLinkInBin) {
  // With OVAK_LIBDIR "lib" this is "../lib/ovak/ovak", resolved from bin. Being relative, the link
  // still holds when the tree lands under another prefix.
  const std::string relative = "../" + kPrivate + "/ovak";
  EXPECT_EQ(relative, Linked(prefix_->Join("bin/ovak")));
  EXPECT_EQ("../" + kPrivate + "/depak", Linked(prefix_->Join("bin/depak")));
  for (const char *name : {"ovak", "depak", "DEPAK.DLL", "depak-worker", "depak-engine.so"}) {
    struct stat info;
    // lstat does not follow links, so a symbolic link in place of one of these files fails the
    // regular file check.
    EXPECT_EQ(0, lstat(prefix_->Join(kPrivate + "/" + name).c_str(), &info)) << name;
    EXPECT_TRUE(S_ISREG(info.st_mode)) << name;
  }
}

TEST_F(InstalledTest, RunsFromAnotherFolderThroughTheLinkAndAsTheRealFile) {
  ExpectArchiveWork(prefix_->Join("bin/ovak"));
  ExpectArchiveWork(prefix_->Join(kPrivate + "/ovak"));
}

TEST_F(InstalledTest, ManFindsEveryCompressedPageThroughPathAndEachShowsTheVersion) {
  ProcessOptions onPath;
  // With no MANPATH, man derives its page folders from PATH, reaching share/man beside the
  // prefix's bin. The prefix comes first so that its pages win over system pages of the same name.
  onPath.environment = {"PATH=" + prefix_->Join("bin") + ":/usr/bin:/bin"};
  onPath.unsetVariables = {"MANPATH"};
  struct Page {
    const char *name, *file;
  } pages[] = {{"ovak", "share/man/man1/ovak.1.gz"},
               {"depak", "share/man/man1/depak.1.gz"},
               {"DEPAK.DLL", "share/man/man3/DEPAK.DLL.3.gz"},
               {"depak-commands", "share/man/man7/depak-commands.7.gz"}};
  for (const Page &page : pages) {
    SCOPED_TRACE(page.name);
    ProcessResult where = RunProcess({"/usr/bin/man", "-w", page.name}, onPath);
    // The comparison covers the entire output, so a second match or a page from elsewhere fails.
    EXPECT_EQ(prefix_->Join(page.file) + "\n", where.standardOutput) << where.standardError;
    ProcessResult unpacked = RunProcess({"/bin/gzip", "-dc", prefix_->Join(page.file)});
    ASSERT_EQ(0, unpacked.exitStatus) << unpacked.standardError;
    const std::string &text = unpacked.standardOutput;
    std::string header = text.substr(0, text.find('\n'));
    // The quotes are part of the searched text: for version 1.2.3 it is "OVAK 1.2.3" with both
    // quotes, which a header for 1.2.30 does not contain.
    EXPECT_NE(std::string::npos, header.find("\"OVAK " OVAK_VERSION "\"")) << header;
  }
}

// A single cpack run makes both the .deb and the tarball, and the tests share them. As with the
// installation, SetUp asserts the stored result before each test.
class PackageTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    output_ = new ScopedTempDir;
    made_ = RunProcess({CPACK_PROGRAM, "-G", "DEB;TGZ", "--config", BuildPath("CPackConfig.cmake"),
                        "-B", output_->path()});
  }
  static void TearDownTestSuite() {
    delete output_;
    output_ = nullptr;
  }
  void SetUp() override { ASSERT_EQ(0, made_.exitStatus) << made_.standardOutput; }

  // Valid only between suite setup and teardown, while output_ is set.
  static std::string Deb() { return output_->Join("ovak_" OVAK_VERSION "_amd64.deb"); }

  static ScopedTempDir *output_;
  static ProcessResult made_;
};

ScopedTempDir *PackageTest::output_ = nullptr;
ProcessResult PackageTest::made_;

TEST_F(PackageTest, TheDebHoldsTheLayoutAndDeclaresItsDependencies) {
  ProcessResult contents = RunProcess({"/usr/bin/dpkg-deb", "-c", Deb()});
  ASSERT_EQ(0, contents.exitStatus) << contents.standardError;
  const std::string lib = "./usr/" + kPrivate + "/";
  // Each name is matched from the space before it to the end of its row. A link's row ends in its
  // target, so a private file packed as a link would not match. The std::string wrappers give the
  // list one element type, which the loop needs to compile.
  for (const std::string &path :
       {"./usr/bin/ovak -> ../" + kPrivate + "/ovak", "./usr/bin/depak -> ../" + kPrivate + "/depak",
        lib + "ovak", lib + "depak", lib + "DEPAK.DLL", lib + "depak-worker",
        lib + "depak-engine.so", std::string("./usr/share/man/man1/ovak.1.gz"),
        std::string("./usr/share/man/man1/depak.1.gz"),
        std::string("./usr/share/man/man3/DEPAK.DLL.3.gz"),
        std::string("./usr/share/man/man7/depak-commands.7.gz"),
        std::string("./usr/share/doc/ovak/copyright"),
        std::string("./usr/share/doc/ovak/changelog.gz"),
        std::string("./usr/share/bash-completion/completions/depak")})
    EXPECT_NE(std::string::npos, contents.standardOutput.find(" " + path + "\n"))
        << path << " in\n"
        << contents.standardOutput;
  struct Field {
    const char *name, *holds;
  } fields[] = {{"Package", "ovak"},
                {"Version", OVAK_VERSION},
                {"Depends", "libc6"},
                {"Depends", "libarchive13"},
                {"Maintainer", OVAK_MAINTAINER},
                {"Architecture", "amd64"}};
  // A substring is enough, since Depends is one line holding several packages and may carry
  // version bounds: "libc6" matches "libc6 (>= 2.34)".
  for (const Field &field : fields) {
    ProcessResult value = RunProcess({"/usr/bin/dpkg-deb", "-f", Deb(), field.name});
    EXPECT_NE(std::string::npos, value.standardOutput.find(field.holds))
        << field.name << ": " << value.standardOutput;
  }
}

// lintian, Debian's own check of a package, finds no error and no warning.
TEST_F(PackageTest, LintianFindsNoErrorAndNoWarningInTheDeb) {
  ProcessResult checked = RunProcess({"/usr/bin/lintian", "--fail-on", "error,warning", Deb()});
  EXPECT_EQ(0, checked.exitStatus) << checked.standardOutput << checked.standardError;
  // lintian starts each finding with its severity letter, so the text is checked as well as the
  // exit status.
  EXPECT_EQ(std::string::npos, checked.standardOutput.find("E: ")) << checked.standardOutput;
  EXPECT_EQ(std::string::npos, checked.standardOutput.find("W: ")) << checked.standardOutput;
}

TEST_F(PackageTest, TheDebInstallsIntoAScratchRootAndItsOvakWorks) {
  ScopedTempDir root;
  // Parents come before children because mkdir creates one level at a time. dpkg keeps its
  // database below the given root and expects these folders there.
  for (const char *folder :
       {"var", "var/lib", "var/lib/dpkg", "var/lib/dpkg/info", "var/lib/dpkg/updates"})
    ASSERT_EQ(0, mkdir(root.Join(folder).c_str(), 0755)) << folder;
  // An empty status file is a database with no packages, so the dependencies count as unmet and
  // --force-depends is needed below. --force-not-root lets dpkg go on without root rights.
  WriteFile(root.Join("var/lib/dpkg/status"), "");
  // The scratch root has no libc or libarchive of its own; the system's serve.
  ProcessResult installed = RunProcess({"/usr/bin/dpkg", "--root=" + root.path(), "--force-depends",
                                        "--force-not-root", "-i", Deb()});
  ASSERT_EQ(0, installed.exitStatus) << installed.standardOutput << installed.standardError;
  ProcessResult status = RunProcess({"/usr/bin/dpkg", "--root=" + root.path(), "-s", "ovak"});
  // This state means configured, not merely unpacked.
  EXPECT_NE(std::string::npos, status.standardOutput.find("Status: install ok installed"))
      << status.standardOutput;
  // The relative link keeps the lookup inside the scratch root; an absolute target would point
  // into the host's own tree.
  ExpectArchiveWork(root.Join("usr/bin/ovak"));
  ProcessResult version = RunProcess({root.Join("usr/bin/depak"), "--version"});
  EXPECT_EQ("depak " OVAK_VERSION "\n", version.standardOutput) << version.standardError;
}

TEST_F(PackageTest, TheTarballHoldsTheSameLayoutUnderOneFolder) {
  ProcessResult contents =
      RunProcess({"/bin/tar", "-tvzf", output_->Join("ovak-" OVAK_VERSION "-Linux.tar.gz")});
  ASSERT_EQ(0, contents.exitStatus) << contents.standardError;
  // Names in the tarball start with this folder, without the "./usr/" of the .deb: for version
  // 1.2.3, "ovak-1.2.3-Linux/bin/ovak".
  const std::string top = "ovak-" OVAK_VERSION "-Linux/";
  const std::string lib = kPrivate + "/";
  for (const std::string &path :
       {"bin/ovak -> ../" + kPrivate + "/ovak", "bin/depak -> ../" + kPrivate + "/depak",
        lib + "ovak", lib + "depak", lib + "DEPAK.DLL", lib + "depak-worker",
        lib + "depak-engine.so", std::string("share/man/man1/ovak.1.gz"),
        std::string("share/man/man1/depak.1.gz")})
    EXPECT_NE(std::string::npos, contents.standardOutput.find(" " + top + path + "\n"))
        << path << " in\n"
        << contents.standardOutput;
}

}  // namespace
