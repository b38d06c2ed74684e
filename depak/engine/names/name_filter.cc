/*
 * Decides by name which entries are selected. The constructor cleans patterns and exclusions into
 * two lists, and Matches and LeavesOut put both through the same PatternMatches. Matches also
 * marks the patterns that matched, and ReportUnused reads those marks, so it belongs after the
 * last Matches call. Entry names are compared as given and must come in cleaned.
 */
#include "depak/engine/names/name_filter.h"

#include "depak/engine/names/entry_name.h"
#include "depak/engine/report/report.h"
#include "depak/engine/system/shell_pattern.h"

NameFilter::NameFilter(const std::vector<CommandName> &patterns,
                       const std::vector<CommandName> &exclusions) {
  for (const CommandName &pattern : patterns)
    patterns_.push_back(Pattern{CleanEntryName(pattern.text), pattern.exact, false});
  for (const CommandName &pattern : exclusions)
    exclusions_.push_back(Pattern{CleanEntryName(pattern.text), pattern.exact, false});
}

bool NameFilter::PatternMatches(const Pattern &pattern, const std::string &name) {
  // A prefix counts only when the name ends there or a slash follows: "docs" takes "docs/a" but
  // not "docsx".
  if (pattern.exact)
    return name.compare(0, pattern.text.size(), pattern.text) == 0 &&
           (name.size() == pattern.text.size() || name[pattern.text.size()] == '/');
  if (ShellPatternMatches(pattern.text.c_str(), name.c_str())) return true;
  // "docs/deep/a" is tried as "docs", then as "docs/deep". Searching from index 1 keeps the
  // leading slash of an absolute name from yielding an empty folder name.
  for (size_t slash = name.find('/', 1); slash != std::string::npos;
       slash = name.find('/', slash + 1))
    if (ShellPatternMatches(pattern.text.c_str(), name.substr(0, slash).c_str())) return true;
  return false;
}

bool NameFilter::Matches(const std::string &name) {
  bool matched = patterns_.empty();
  for (Pattern &pattern : patterns_) {
    // The loop does not stop at the first match, or later patterns that also match would be
    // reported as unused.
    if (!PatternMatches(pattern, name)) continue;
    pattern.used = true;
    matched = true;
  }
  return matched && !LeavesOut(name);
}

bool NameFilter::LeavesOut(const std::string &name) const {
  for (const Pattern &pattern : exclusions_)
    if (PatternMatches(pattern, name)) return true;
  return false;
}

bool NameFilter::ReportUnused(Report *report, const Hint &hint) const {
  bool allUsed = true;
  for (const Pattern &pattern : patterns_) {
    if (pattern.used) continue;
    report->Line("no entry matches", pattern.text, hint ? hint(pattern.text) : "");
    allUsed = false;
  }
  return allUsed;
}
