#include "cli/depak_arguments.h"

#include <string.h>

#include "cli/engine_quoting.h"

namespace {

const char kLetters[] = "axeltd";

DepakInvocation UsageError(const std::string &problem) {
  DepakInvocation invocation;
  invocation.problem = problem;
  return invocation;
}

bool IsDigits(const std::string &text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Adds one switch (and the word it takes, if it takes one) to the command
// line; false with problem for one that cannot be passed on.
bool AddSwitch(const std::vector<std::string> &arguments, size_t *next, DepakInvocation *invocation,
               bool *archiveSeen, std::string *problem) {
  const std::string &word = arguments[(*next)++];
  std::string &line = invocation->commandLine;
  if (word.compare(0, 2, "-o") == 0) {
    // The folder is a name: any bytes, given in the same word or the next.
    std::string folder = word.substr(2);
    if (folder.empty() && *next < arguments.size()) folder = arguments[(*next)++];
    line += " -o";
    if (!folder.empty()) line += " " + QuotedWord(folder);
    if (folder == "-") invocation->dataOnOutput = true;
    return true;
  }
  if (word == "-t" && *next < arguments.size() && NeedsNoQuotes(arguments[*next])) {
    // The format written to standard output, as -tSUFFIX.
    line += " -t" + arguments[(*next)++];
    return true;
  }
  if (word == "-mt" && *next < arguments.size() && IsDigits(arguments[*next])) {
    line += " -mt" + arguments[(*next)++];
    return true;
  }
  if (word.compare(0, 2, "-@") == 0) {
    // A list file only as a switch: a name that starts with @ is a name.
    std::string listFile = word.substr(2);
    if (listFile.empty() && *next < arguments.size()) listFile = arguments[(*next)++];
    if (listFile.empty() || !NeedsNoQuotes(listFile)) {
      *problem = "a list file name must not be empty nor hold blanks or quotes: " + word;
      return false;
    }
    // The engine reads the archive from its first name.
    if (!*archiveSeen) {
      *problem = "the archive name comes before a list file";
      return false;
    }
    line += " @" + listFile;
    return true;
  }
  if (!NeedsNoQuotes(word)) {
    *problem = "unknown switch: " + word;
    return false;
  }
  if (word == "-q") invocation->quiet = true;
  line += " " + word;
  return true;
}

}  // namespace

DepakInvocation ReadDepakArguments(const std::vector<std::string> &arguments) {
  if (arguments.empty()) return UsageError("missing command letter");
  const std::string &first = arguments[0];
  DepakInvocation invocation;
  if (first == "--help" || first == "-h") {
    invocation.ask = DepakAsk::kHelp;
    return invocation;
  }
  if (first == "--version") {
    invocation.ask = DepakAsk::kVersion;
    return invocation;
  }
  char letter = first.size() == 1 ? static_cast<char>(first[0] | 0x20) : '\0';
  if (letter == '\0' || !strchr(kLetters, letter)) return UsageError("unknown command: " + first);
  invocation.letter = letter;
  invocation.commandLine = std::string(1, letter);
  bool switchesEnded = false;
  bool archiveSeen = false;
  for (size_t next = 1; next < arguments.size();) {
    const std::string &word = arguments[next];
    if (!switchesEnded && word == "--") {
      switchesEnded = true;
      ++next;
    } else if (!switchesEnded && word.size() > 1 && word[0] == '-') {
      std::string problem;
      if (!AddSwitch(arguments, &next, &invocation, &archiveSeen, &problem))
        return UsageError(problem);
    } else {
      invocation.commandLine += " " + QuotedWord(word);
      if (!archiveSeen && letter == 'a' && word == "-") invocation.dataOnOutput = true;
      archiveSeen = true;
      ++next;
    }
  }
  if (!archiveSeen) return UsageError("missing archive name");
  invocation.ask = DepakAsk::kRun;
  return invocation;
}
