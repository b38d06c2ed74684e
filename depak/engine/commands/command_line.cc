#include "depak/engine/commands/command_line.h"

#include <string.h>

#include "depak/engine/commands/command_words.h"
#include "depak/engine/commands/list_file.h"
#include "depak/engine/commands/password_switch.h"
#include "depak/engine/report/report.h"
#include "depak/engine/system/caller_names.h"
#include "depak/engine/system/code_page.h"
#include "depak/result_codes.h"

namespace {

const char kCommandLetters[] = "axeltd";
const int kMostThreads = 1024;
const char kFormatHint[] = "for an archive on standard output: -ttar, -ttar.gz, -ttar.bz2, ...";

bool IsExtraction(char letter) { return letter == 'x' || letter == 'e'; }
bool IsRewrite(char letter) { return letter == 'a' || letter == 'd'; }

int16_t BadLine(Report *report, const char *what, const std::string &word,
                const std::string &hint = "") {
  report->Line(what, word, hint);
  return kDepakBadCommandLine;
}

bool SwitchApplies(char name, const std::string &value, char letter) {
  // -mtN: the threads of compression, and of a zip's test and extraction.
  if (name == 'm' && !value.empty() && value[0] == 't')
    return IsRewrite(letter) || letter == 't' || IsExtraction(letter);
  switch (name) {
    case 'o':
    case 'y':
    case 'n':
      return IsExtraction(letter);
    case 'm':
      return IsRewrite(letter);
    case 'q':
      return letter != 'l';
    case 's':
      return letter == 'l';
    case 'u':
    case 'f':
    case 'F':
    case 'r':
      return letter == 'a';
    case 'p':
      return letter != 'd';
    default:
      return true;
  }
}

// -mtN or -mt N: the count, 1 to kMostThreads, in decimal.
int16_t ReadThreadCount(std::string count, const std::vector<CommandWord> &words, size_t *next,
                        Command *command, Report *report) {
  if (count.empty() && *next < words.size() && !words[*next].quoted) count = words[(*next)++].text;
  const char *hint = "the thread count is a number, -mt1 to -mt1024";
  if (count.empty() || count.size() > 4 || count.find_first_not_of("0123456789") != count.npos)
    return BadLine(report, "unknown switch", "-mt" + count, hint);
  int threads = std::stoi(count);
  if (threads < 1 || threads > kMostThreads)
    return BadLine(report, "unknown switch", "-mt" + count, hint);
  command->threads = threads;
  return kDepakOk;
}

// -cpN: the code page of names that are not UTF-8, one the system can convert from.
int16_t ReadCodePage(const std::string &number, Command *command, Report *report) {
  const char *hint = "the code page is a number the system can convert from, such as -cp932";
  if (number.empty() || number.size() > 5 || number.find_first_not_of("0123456789") != number.npos)
    return BadLine(report, "unknown switch", "-cp" + number, hint);
  unsigned codePage = static_cast<unsigned>(std::stoul(number));
  CodePageText text;
  if (!text.Open(codePage)) return BadLine(report, "unknown code page", "-cp" + number, hint);
  command->nameCodePage = codePage;
  return kDepakOk;
}

int16_t AddListFile(const std::string &path, std::vector<CommandName> *names, Report *report);

// -xPATTERN, -x PATTERN or -x@LISTFILE: what the command leaves out.
int16_t ReadExclusion(std::string pattern, const std::vector<CommandWord> &words, size_t *next,
                      Command *command, Report *report) {
  bool listed = !pattern.empty() && pattern[0] == '@';
  if (pattern.empty() && *next < words.size()) {
    listed = !words[*next].quoted && words[*next].text[0] == '@';
    pattern = words[(*next)++].text;
  }
  if (pattern.empty()) return BadLine(report, "missing pattern after switch", "-x");
  if (listed) return AddListFile(pattern.substr(1), &command->exclusions, report);
  command->exclusions.push_back(CommandName{pattern, false});
  return kDepakOk;
}

// -u, -f, -FS (one of them) and -r-: which named files a takes, and how.
int16_t ReadAddChoice(const std::string &word, Command *command, Report *report) {
  if (word == "-r-") {
    command->foldersAlone = true;
    return kDepakOk;
  }
  AddChoice choice = word == "-u"    ? AddChoice::kUpdate
                     : word == "-f"  ? AddChoice::kFreshen
                     : word == "-FS" ? AddChoice::kSync
                                     : AddChoice::kAll;
  if (choice == AddChoice::kAll) return BadLine(report, "unknown switch", word);
  if (command->addChoice != AddChoice::kAll && command->addChoice != choice)
    return BadLine(report, "conflicting switch", word, "give one of -u, -f and -FS");
  command->addChoice = choice;
  return kDepakOk;
}

// Reads one switch; next is the word after it, for switches that take one.
// -tSUFFIX exists only where the caller offers its standard streams.
int16_t ReadSwitch(const std::string &word, const std::vector<CommandWord> &words, size_t *next,
                   const char *givenPassword, bool streams, Command *command, Report *report) {
  char name = word.size() > 1 ? word[1] : '\0';
  std::string value = word.substr(word.size() > 1 ? 2 : 1);
  if (streams && name == 't') {
    if (command->letter != 'a')
      return BadLine(report, "switch does not apply to this command", word);
    if (value.empty()) return BadLine(report, "missing format after switch", word, kFormatHint);
    command->streamFormat = value;
    return kDepakOk;
  }
  // The password itself is never repeated in the report.
  if (!SwitchApplies(name, value, command->letter))
    return BadLine(report, "switch does not apply to this command", name == 'p' ? "-p" : word);
  if (name == 'p') return ReadPasswordSwitch(value, givenPassword, &command->password, report);
  if (name == 'o') {
    if (value.empty()) {
      if (*next >= words.size()) return BadLine(report, "missing folder after switch", word);
      value = words[(*next)++].text;
    }
    if (value.empty()) return BadLine(report, "missing folder after switch", word);
    command->destination = value;
  } else if ((name == 'y' || name == 'n') && value.empty()) {
    command->overwrite = name == 'y' ? OverwriteChoice::kAlways : OverwriteChoice::kNever;
  } else if (name == 'm' && !value.empty() && value[0] == 't') {
    return ReadThreadCount(value.substr(1), words, next, command, report);
  } else if (name == 'm' && value.size() == 1 && value[0] >= '0' && value[0] <= '9') {
    command->compressionLevel = value[0] - '0';
  } else if (name == 'm') {
    return BadLine(report, "unknown switch", word, "the level is one digit, -m0 to -m9");
  } else if (name == 'c' && value.size() > 1 && value[0] == 'p') {
    return ReadCodePage(value.substr(1), command, report);
  } else if (name == 'q' && value.empty()) {
    command->quiet = true;
  } else if (name == 's' && value.empty()) {
    command->machineListing = true;
  } else if (name == 'x') {
    return ReadExclusion(value, words, next, command, report);
  } else if (name != '\0' && strchr("ufFr", name)) {
    return ReadAddChoice(word, command, report);
  } else {
    return BadLine(report, "unknown switch", word);
  }
  return kDepakOk;
}

int16_t AddListFile(const std::string &path, std::vector<CommandName> *names, Report *report) {
  if (path.empty()) {
    report->Line("missing list file name after @");
    return kDepakBadCommandLine;
  }
  std::vector<std::string> lines;
  std::string problem;
  if (!ReadListFile(path, &lines, &problem)) {
    report->Line("cannot read list file", path, problem);
    return kDepakCannotReadInput;
  }
  for (std::string &line : lines) names->push_back(CommandName{line, true});
  return kDepakOk;
}

int16_t ReadLetter(const std::vector<CommandWord> &words, Command *command, Report *report) {
  if (words.empty()) {
    report->Line("missing command letter");
    return kDepakBadCommandLine;
  }
  const std::string &word = words[0].text;
  char letter = word.size() == 1 ? static_cast<char>(word[0] | 0x20) : '\0';
  if (letter == '\0' || !strchr(kCommandLetters, letter))
    return BadLine(report, "unknown command", word);
  command->letter = letter;
  return kDepakOk;
}

// "-" as the archive, and as x's and e's folder, where the caller offers
// its standard streams. A stream cannot be updated.
int16_t TakeStandardStreams(Command *command, Report *report) {
  command->archiveIsStream = command->archive == "-";
  command->dataToOutput = IsExtraction(command->letter) && command->destination == "-";
  if (command->archiveIsStream && command->letter == 'd')
    return BadLine(report, "cannot delete from a stream", command->archive,
                   "d needs an archive file");
  if (!command->streamFormat.empty() && !command->archiveIsStream)
    return BadLine(report, "switch does not apply to this command", "-t" + command->streamFormat,
                   kFormatHint);
  return kDepakOk;
}

int16_t CheckNames(Command *command, Report *report) {
  if (command->archive.empty()) {
    report->Line("missing archive name");
    return kDepakBadCommandLine;
  }
  if (command->names.empty() && IsRewrite(command->letter)) {
    report->Line(command->letter == 'a' ? "missing names of files to add"
                                        : "missing patterns of entries to delete");
    return kDepakBadCommandLine;
  }
  return kDepakOk;
}

int16_t ReadWords(const std::vector<CommandWord> &words, const char *givenPassword,
                  bool standardStreams, Command *command, Report *report) {
  int16_t result = ReadLetter(words, command, report);
  std::vector<CommandName> names;
  bool switchesEnded = false;
  for (size_t next = 1; result == kDepakOk && next < words.size();) {
    const CommandWord &word = words[next++];
    if (!word.quoted && !switchesEnded && word.text == "--") {
      switchesEnded = true;
    } else if (!word.quoted && !switchesEnded && word.text[0] == '-') {
      result = ReadSwitch(word.text, words, &next, givenPassword, standardStreams, command, report);
    } else if (!word.quoted && word.text[0] == '@') {
      result = AddListFile(word.text.substr(1), &names, report);
    } else {
      names.push_back(CommandName{word.text, false});
    }
  }
  if (result != kDepakOk) return result;
  for (CommandName &name : names) KeepCallerName(&name.text);
  for (CommandName &name : command->exclusions) KeepCallerName(&name.text);
  KeepCallerName(&command->destination);
  if (!names.empty()) {
    command->archive = names[0].text;
    command->names.assign(names.begin() + 1, names.end());
  }
  result = CheckNames(command, report);
  if (result != kDepakOk || !standardStreams) return result;
  return TakeStandardStreams(command, report);
}

// The words are gone with the parse; a password among them goes wiped.
void WipeWords(std::vector<CommandWord> *words) {
  for (CommandWord &word : *words)
    if (!word.text.empty()) WipeMemory(&word.text[0], word.text.size());
}

}  // namespace

int16_t ParseCommandLine(const char *line, const char *givenPassword, bool standardStreams,
                         Command *command, Report *report) {
  std::vector<CommandWord> words;
  if (!SplitCommandWords(line, &words)) {
    report->Line("unterminated quote in the command line");
    return kDepakBadCommandLine;
  }
  int16_t result = ReadWords(words, givenPassword, standardStreams, command, report);
  WipeWords(&words);
  return result;
}
