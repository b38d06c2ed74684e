// Which entries a command works on: those that one of its patterns matches,
// less those that one of its -x patterns matches.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "depak/engine/command.h"

class Report;

class NameFilter {
 public:
  explicit NameFilter(const std::vector<CommandName> &patterns,
                      const std::vector<CommandName> &exclusions = {});

  // True when there are no patterns, or when a pattern matches the cleaned
  // entry name or one of the folders above it (so "docs" selects "docs/a"),
  // and no exclusion matches it so. Wildcards are the shell's ('*' also
  // crosses '/'); list file names match exactly. Every pattern that matches
  // is marked as used, even for a name left out.
  bool Matches(const std::string &name);
  // True when an exclusion matches name as above.
  bool LeavesOut(const std::string &name) const;

  // Reports each pattern that matched nothing, with what hint says of it
  // (may be empty) as the detail; false when there was one.
  using Hint = std::function<std::string(const std::string &pattern)>;
  bool ReportUnused(Report *report, const Hint &hint = nullptr) const;

 private:
  struct Pattern {
    std::string text;
    bool exact;
    bool used;
  };
  static bool PatternMatches(const Pattern &pattern, const std::string &name);

  std::vector<Pattern> patterns_;
  std::vector<Pattern> exclusions_;
};
