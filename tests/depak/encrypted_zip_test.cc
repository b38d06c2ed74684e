// Encrypted archives: zips encrypted by 7z (WinZip AES) and Info-ZIP (the
// traditional way) read with each form of the password switch, the results
// of a missing or wrong password, 7z's encryption that cannot be read here,
// AES-256 zips we write read back by 7z and bsdtar, and adds to encrypted zips.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <sstream>

#include "depak/result_codes.h"
#include "tests/depak/archive_fixtures.h"
#include "tests/depak/depak_runner.h"
#include "tests/support/folder_entries.h"

namespace {

// Each test takes a small tree in the folder "plain" and has an archive made from it, by an
// outside tool or by ovak, then checks the exit status, the report and the files left on disk. The
// fixture writes the tree and a password file first. Make then packs the tree from inside "plain"
// into the folder above, where the commands run, so archives go by their bare names. For archives
// ovak writes, the direction turns round: 7z and bsdtar must open them with the password and fail
// with a wrong one.
const char kPassword[] = "s3cret.Pass";
const char k7z[] = "/usr/bin/7z";

// The maker has to write the very file that archive names: it runs one folder down, so its
// arguments carry the name with "../" before it, while the tests use the bare name.
struct Encryption {
  const char *archive;
  std::vector<std::string> maker;  // run in the folder "plain"
};

// The three kinds of zip encryption, each made by another tool.
std::vector<Encryption> Encryptions() {
  // The order matters: tests pick [0] for ZipCrypto and [2] for AES-256. Packing "." rather than
  // "plain" gives entries such as a.txt without a folder before them, so an extraction compares
  // directly with tree_.
  return {
      {"zipcrypto.zip", {"/usr/bin/zip", "-qr", "-P", kPassword, "../zipcrypto.zip", "."}},
      {"aes128.zip",
       {k7z, "a", "-tzip", "-mem=AES128", std::string("-p") + kPassword, "../aes128.zip", "."}},
      {"aes256.zip",
       {k7z, "a", "-tzip", "-mem=AES256", std::string("-p") + kPassword, "../aes256.zip", "."}},
  };
}

class EncryptedZipTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, mkdir(dir_.Join("plain").c_str(), 0755));
    // A name that ends in a slash is a folder and has no data; ExpectOnlyFolders tells folders
    // from files by the same slash.
    tree_ = {{"a.txt", MixedBytes(40000, 1)},
             {"b.txt", "short\n"},
             {"sub/", ""},
             {"sub/c.bin", MixedBytes(20000, 2)}};
    MakeTree(dir_.Join("plain"), tree_);
    // A password file's first line is the password; what follows is not.
    WriteFile(dir_.Join("password.txt"), std::string(kPassword) + "\r\nnot this line\n");
  }

  // A failed ASSERT leaves only this method, not the test that called it, so callers wrap the call
  // in ASSERT_NO_FATAL_FAILURE to stop there too.
  void Make(const Encryption &kind) {
    ProcessOptions inPlain;
    inPlain.workingDirectory = dir_.Join("plain");
    ProcessResult made = RunProcess(kind.maker, inPlain);
    ASSERT_EQ(0, made.exitStatus) << kind.maker[0] << ": " << made.standardError;
  }

  // Runs a tool that is expected to fail (a wrong or missing password).
  int ToolStatus(const std::vector<std::string> &argv) {
    // RunTool would count a failing tool as a test failure, so this runs the process directly and
    // leaves the status to the caller.
    ProcessOptions inFolder;
    inFolder.workingDirectory = dir_.path();
    return RunProcess(argv, inFolder).exitStatus;
  }

  // "Path = NAME / Method = ..." of each entry, as 7z sees them.
  std::set<std::string> Structure(const std::string &archive) {
    std::string listing = RunTool(dir_, {k7z, "l", "-slt", archive}).standardOutput;
    std::set<std::string> lines;
    // 7z prints the archive's own properties above this rule. They are skipped because their Path
    // line names the archive: "Path = ours-mt1.zip" and "Path = ours-mt4.zip" would make two equal
    // archives look different.
    size_t at = listing.find("----------");
    std::istringstream rest(at == std::string::npos ? "" : listing.substr(at));
    // The set keeps one copy of a line that several entries share, so a count taken from it is 0
    // or 1: it tells whether a line occurs, not how often.
    for (std::string line; std::getline(rest, line);)
      if (line.rfind("Path = ", 0) == 0 || line.rfind("Method = ", 0) == 0 ||
          line.rfind("Size = ", 0) == 0 || line.rfind("Encrypted = ", 0) == 0)
        lines.insert(line);
    return lines;
  }

  // Neither a file nor a temporary of one under folder: only folders.
  void ExpectOnlyFolders(const std::string &folder) {
    for (const auto &item : ReadTree(dir_.Join(folder))) {
      // The empty check has to come first, as back() on an empty string is undefined.
      bool isFolder = !item.first.empty() && item.first.back() == '/';
      EXPECT_TRUE(isFolder) << "left behind: " << item.first;
    }
  }

  std::string Bytes(const std::string &name) {
    std::string bytes;
    EXPECT_TRUE(ReadFile(dir_.Join(name), &bytes)) << name;
    return bytes;
  }

  ScopedTempDir dir_;
  // What SetUp wrote, named from inside "plain"; compare through UnderFolder when the archive was
  // made from the folder itself.
  FileTree tree_;
};

TEST_F(EncryptedZipTest, EachEncryptionReadsWithEachFormOfTheSwitch) {
  for (const Encryption &kind : Encryptions()) {
    SCOPED_TRACE(kind.archive);
    ASSERT_NO_FATAL_FAILURE(Make(kind));
    // The second form also shows how the file is read: were the carriage return or the second line
    // taken into the password, it would be wrong and the run would fail.
    for (const std::string &form :
         {std::string("-p") + kPassword, std::string("-p@password.txt")}) {
      SCOPED_TRACE(form);
      DePakResult extracted = RunDePak(dir_, {"x", kind.archive, form, "-o", "out"});
      EXPECT_EQ(kDepakOk, extracted.exitStatus) << extracted.report;
      EXPECT_EQ(tree_, ReadTree(dir_.Join("out")));
      // The next form extracts to the same folder and must find it gone, or files already there
      // could stand in its way or pass for its own.
      RunTool(dir_, {"/bin/rm", "-rf", "out"});
      for (const char *threads : {"-mt1", "-mt4"}) {
        DePakResult tested = RunDePak(dir_, {"t", kind.archive, form, threads});
        EXPECT_EQ(kDepakOk, tested.exitStatus) << threads << "\n" << tested.report;
      }
      EXPECT_EQ(kDepakOk, RunDePak(dir_, {"l", kind.archive, form}).exitStatus);
    }
  }
}

TEST_F(EncryptedZipTest, APasswordFileIsReadAsListFilesAreAndBoundedToOneKibibyte) {
  // The longest password there may be, in a zip that Info-ZIP encrypted with it.
  std::string longest(1024, 'k');
  ASSERT_NO_FATAL_FAILURE(
      Make({"long.zip", {"/usr/bin/zip", "-q", "-P", longest, "../long.zip", "b.txt"}}));
  // These two files sit on either side of the limit: 1024 letters pass and 1025 are refused. The
  // newline does not count towards the length.
  WriteFile(dir_.Join("longest.txt"), longest + "\n");
  WriteFile(dir_.Join("too-long.txt"), longest + "k\n");
  // The empty first line is itself the password; the reader must not go on to the text below it.
  WriteFile(dir_.Join("empty-line.txt"), "\nnot this line\n");
  ASSERT_EQ(0, mkdir(dir_.Join("folder").c_str(), 0755));
  struct Case {
    const char *file;
    int16_t result;
    // Null leaves the wording unchecked, so that only the result counts.
    const char *line;
  };
  std::vector<Case> cases = {
      {"longest.txt", kDepakOk, "tested 1 entry: no errors"},
      {"too-long.txt", kDepakCannotReadInput,
       "cannot read password file: too-long.txt (its first line is longer than 1 KiB)"},
      {"empty-line.txt", kDepakPasswordNeeded, "password is empty"},
      {"missing.txt", kDepakCannotReadInput, nullptr},
      {"folder", kDepakCannotReadInput, nullptr},
  };
  if (!DePakUnderWine()) {
    // Never waited on: a FIFO without a writer is refused at once.
    ASSERT_EQ(0, mkfifo(dir_.Join("fifo").c_str(), 0600));
    cases.push_back(
        {"fifo", kDepakCannotReadInput, "cannot read password file: fifo (not a regular file)"});
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    DePakResult tested = RunDePak(dir_, {"t", "long.zip", std::string("-p@") + c.file});
    EXPECT_EQ(c.result, tested.exitStatus) << tested.report;
    if (c.line) {
      EXPECT_TRUE(HasLine(tested.report, c.line)) << tested.report;
    }
    // The password must not reach the report, even when the file is refused for its length. No
    // file name here has four k's in a row, so a match can only come from the password.
    EXPECT_EQ(std::string::npos, tested.report.find("kkkk")) << tested.report;
  }
}

TEST_F(EncryptedZipTest, MissingOrWrongPasswordLocksEveryEntryAndLeavesNoFile) {
  WriteFile(dir_.Join("wrong.txt"), "not it\n");
  struct Case {
    // Empty means that no password switch is given at all.
    std::vector<std::string> password;
    int16_t result;
    const char *line;  // for a.txt
  };
  const Case cases[] = {
      {{}, kDepakPasswordNeeded, "password needed for entry: a.txt"},
      {{"-pwrong"}, kDepakWrongPassword, "wrong password for entry: a.txt"},
      {{"-p@wrong.txt"}, kDepakWrongPassword, "wrong password for entry: a.txt"},
  };
  for (const Encryption &kind : Encryptions()) {
    ASSERT_NO_FATAL_FAILURE(Make(kind));
    for (const Case &c : cases) {
      for (const std::vector<std::string> &command :
           std::vector<std::vector<std::string>>{{"x", kind.archive, "-o", "out"},
                                                 {"e", kind.archive, "-o", "out"},
                                                 {"t", kind.archive, "-mt1"},
                                                 {"t", kind.archive, "-mt4"}}) {
        std::vector<std::string> args = command;
        args.insert(args.end(), c.password.begin(), c.password.end());
        // The brackets make a string of " " and args[0] first; two plain character pointers could
        // not be added. The last word is the password switch or, without one, the command's own
        // last argument.
        SCOPED_TRACE(kind.archive + (" " + args[0]) + " " + args[2] + " " + args.back());
        DePakResult run = RunDePak(dir_, args);
        EXPECT_EQ(c.result, run.exitStatus) << run.report;
        EXPECT_NE(std::string::npos, run.report.find(c.line)) << run.report;
        // Testing writes no files, so there is no output folder to look through or remove.
        if (args[0] == "t") continue;
        ExpectOnlyFolders("out");
        RunTool(dir_, {"/bin/rm", "-rf", "out"});
      }
    }
  }
}

// One wrong password in 256 passes ZipCrypto's check byte: the data then
// decrypts to garbage, which its CRC (or inflate) finds, and that too is a
// wrong password, never damage, and leaves no file.
TEST_F(EncryptedZipTest, AWrongPasswordThatPassesTheCheckByteFailsOnTheData) {
  ASSERT_NO_FATAL_FAILURE(Make(Encryptions()[0]));
  // The script tries w0, w1, w2 and so on. A RuntimeError means the check byte refused the
  // password; another exception means it passed and the data failed, which is the password wanted.
  // At one in 256, a few hundred tries are usually enough, and the high bound makes finding none
  // very unlikely.
  const char *search = R"(
import sys, zipfile
archive = zipfile.ZipFile(sys.argv[1])
for n in range(200000):
    password = 'w%d' % n
    try:
        archive.read('a.txt', pwd=password.encode())
    except RuntimeError:
        continue  # the check byte refused it
    except Exception:
        print(password)
        break
)";
  std::string password =
      RunTool(dir_, {"/usr/bin/python3", "-c", search, "zipcrypto.zip"}).standardOutput;
  ASSERT_FALSE(password.empty()) << "no such password found";
  // Takes off the newline that print added. The check for an empty string must come before, since
  // pop_back needs a character to remove.
  password.pop_back();
  // Both commands name a.txt alone: the password was found for that entry, and the others have
  // check bytes of their own that would most likely refuse it.
  for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
           {"x", "zipcrypto.zip", "a.txt", "-p" + password, "-o", "out"},
           {"t", "zipcrypto.zip", "a.txt", "-p" + password}}) {
    SCOPED_TRACE(args[0]);
    DePakResult run = RunDePak(dir_, args);
    EXPECT_EQ(kDepakWrongPassword, run.exitStatus) << run.report;
    EXPECT_NE(std::string::npos, run.report.find("wrong password for entry: a.txt ("))
        << run.report;
    // This text would mean that the password was turned away early, so that the run never reached
    // the failing data this test is about.
    EXPECT_EQ(std::string::npos, run.report.find("Incorrect passphrase"))
        << "refused by the check byte";
  }
  ExpectOnlyFolders("out");
}

TEST_F(EncryptedZipTest, SevenZipEncryptionCannotBeDecryptedHereAndIsNoDamage) {
  ProcessOptions inPlain;
  inPlain.workingDirectory = dir_.Join("plain");
  ASSERT_EQ(
      0,
      RunProcess({k7z, "a", "-p" + std::string(kPassword), "../data.7z", "."}, inPlain).exitStatus);
  // With -mhe=on the names are encrypted as well as the data, which is why listing works for
  // data.7z and fails for headers.7z.
  ASSERT_EQ(0,
            RunProcess({k7z, "a", "-mhe=on", "-p" + std::string(kPassword), "../headers.7z", "."},
                       inPlain)
                .exitStatus);
  struct Case {
    std::vector<std::string> args;
    int16_t result;
  };
  // A wrong password gives the same result as none, because the encryption itself is what cannot
  // be read.
  const Case cases[] = {
      {{"t", "data.7z"}, kDepakCannotEncrypt},
      {{"t", "data.7z", "-pwrong"}, kDepakCannotEncrypt},
      {{"x", "data.7z", "-o", "out"}, kDepakCannotEncrypt},
      {{"l", "data.7z"}, kDepakOk},  // only the data is encrypted
      {{"t", "headers.7z"}, kDepakCannotEncrypt},
      {{"l", "headers.7z"}, kDepakCannotEncrypt},
      {{"x", "headers.7z", "-o", "out"}, kDepakCannotEncrypt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    DePakResult run = RunDePak(dir_, c.args);
    EXPECT_EQ(c.result, run.exitStatus) << run.report;
    EXPECT_EQ(std::string::npos, run.report.find("damaged")) << run.report;
  }
  ExpectOnlyFolders("out");
}

TEST_F(EncryptedZipTest, ZipsWeEncryptOpenWithThePasswordOnlyWhicheverPathWroteThem) {
  std::string password = std::string("-p") + "s3cret";
  std::set<std::string> structure[2];
  int index = 0;
  for (const char *threads : {"-mt1", "-mt4"}) {
    SCOPED_TRACE(threads);
    std::string archive = std::string("ours") + threads + ".zip";
    DePakResult added = RunDePak(dir_, {"a", archive, "plain", password, threads});
    ASSERT_EQ(kDepakOk, added.exitStatus) << added.report;
    EXPECT_EQ(std::string::npos, added.report.find("s3cret")) << added.report;
    EXPECT_EQ(0, RunTool(dir_, {k7z, "t", "-ps3cret", archive}).exitStatus);
    EXPECT_NE(0, ToolStatus({k7z, "t", "-pwrong", archive}));
    // The folder was added by its name, so the entries start with "plain/" and the expected tree
    // needs that prefix too.
    EXPECT_EQ(UnderFolder("plain", tree_),
              ExtractedByTool(dir_,
                              {"/usr/bin/bsdtar", "--passphrase", "s3cret", "-xf", archive, "-C",
                               std::string("bsdtar") + threads},
                              std::string("bsdtar") + threads));
    // With -O bsdtar writes to standard output, so this failing run leaves no files in the test
    // folder.
    EXPECT_NE(0, ToolStatus({"/usr/bin/bsdtar", "--passphrase", "wrong", "-xOf", archive}));
    EXPECT_EQ(kDepakPasswordNeeded, RunDePak(dir_, {"t", archive}).exitStatus);
    EXPECT_EQ(kDepakOk, RunDePak(dir_, {"t", archive, password}).exitStatus);
    structure[index] = Structure(archive);
    // Every file is AES-256; the folders have no data to encrypt.
    EXPECT_EQ(1u, structure[index].count("Method = AES-256 Deflate")) << archive;
    // The count compares whole lines, so "AES-256 Deflate" does not match here; a hit would be a
    // file written without encryption.
    EXPECT_EQ(0u, structure[index].count("Method = Deflate")) << archive;
    ++index;
  }
  // Random salts make the bytes differ; the entries, their methods and sizes do not.
  EXPECT_EQ(structure[0], structure[1]);
}

TEST_F(EncryptedZipTest, OtherFormatsWithAPasswordAreRefusedWritingNothing) {
  for (const char *archive : {"x.7z", "x.tar", "x.tar.gz", "x.tar.zst"}) {
    SCOPED_TRACE(archive);
    DePakResult added = RunDePak(dir_, {"a", archive, "plain", "-ps3cret"});
    EXPECT_EQ(kDepakCannotEncrypt, added.exitStatus) << added.report;
    EXPECT_TRUE(HasLine(added.report, std::string("cannot encrypt archive: ") + archive +
                                          " (only zip archives are written encrypted)"))
        << added.report;
  }
  // Looking for "x." anywhere in a name catches the archives and also temporaries named after
  // them; the fixture's own names, plain and password.txt, do not contain it.
  for (const std::string &name : FolderEntries(dir_.path()))
    EXPECT_EQ(std::string::npos, name.find("x.")) << "left behind: " << name;
}

// Where a zip's central directory starts: what comes before it is its entries.
size_t DirectoryOffset(const std::string &zip) {
  // The end record closes the zip, so the search runs from the back: the same four bytes could
  // turn up by chance in the data before it.
  size_t end = zip.rfind(std::string("PK\x05\x06", 4));
  EXPECT_NE(std::string::npos, end);
  const unsigned char *field = reinterpret_cast<const unsigned char *>(zip.data() + end + 16);
  // The field is stored lowest byte first: 34 12 00 00 in hex gives 0x1234, or 4660. The top byte
  // is widened before its shift, so that a value of 0x80 or more does not run into the sign of an
  // int.
  return field[0] | field[1] << 8 | field[2] << 16 | static_cast<size_t>(field[3]) << 24;
}

TEST_F(EncryptedZipTest, AddingToAnEncryptedZipCopiesItsEntriesAndEncryptsTheNewOnes) {
  WriteFile(dir_.Join("new.txt"), MixedBytes(5000, 3));
  struct Case {
    std::vector<std::string> password;
    int16_t result;
    const char *newMethod;  // new.txt's, as 7z says; null when nothing is added
  };
  const Case cases[] = {
      {{"-p@password.txt"}, kDepakOk, "Method = AES-256 Deflate"},
      // Without the password the old entries go unchecked, and the new one is plain.
      {{}, kDepakOk, "Method = Deflate"},
      {{"-pwrong"}, kDepakWrongPassword, nullptr},
  };
  for (const Encryption &kind : {Encryptions()[0], Encryptions()[2]}) {
    ASSERT_NO_FATAL_FAILURE(Make(kind));
    // Kept in memory so that each case starts from the same archive, whatever the case before did
    // to its copy.
    std::string old = Bytes(kind.archive);
    for (const Case &c : cases) {
      SCOPED_TRACE(kind.archive + (c.password.empty() ? " no password" : " " + c.password[0]));
      std::string archive = std::string("copy-") + kind.archive;
      WriteFile(dir_.Join(archive), old);
      std::vector<std::string> args = {"a", archive, "new.txt"};
      args.insert(args.end(), c.password.begin(), c.password.end());
      DePakResult added = RunDePak(dir_, args);
      EXPECT_EQ(c.result, added.exitStatus) << added.report;
      std::string now = Bytes(archive);
      // A refused add must leave the archive the same byte for byte, its directory included.
      if (!c.newMethod) {
        EXPECT_EQ(old, now) << "the archive changed";
        continue;
      }
      // Only the part before the old directory can be compared, as the directory has to change to
      // list the new entry. If it began at byte 60000, the first 60000 bytes must be the same in
      // both.
      size_t entries = DirectoryOffset(old);
      ASSERT_GE(now.size(), entries);
      EXPECT_EQ(old.substr(0, entries), now.substr(0, entries)) << "the old entries changed";
      std::string listing = RunTool(dir_, {k7z, "l", "-slt", archive}).standardOutput;
      size_t at = listing.find("Path = new.txt");
      ASSERT_NE(std::string::npos, at) << listing;
      // Both searches start at new.txt and must stop at the same place. If its method were
      // another, the second would find a later entry's line or nothing, and the positions would
      // differ.
      EXPECT_EQ(listing.find("Method = ", at), listing.find(c.newMethod, at)) << listing;
      // The old password must still open the whole archive, also where new.txt went in plain and
      // needs none.
      EXPECT_EQ(0, RunTool(dir_, {k7z, "t", std::string("-p") + kPassword, archive}).exitStatus);
    }
  }
}

}  // namespace
