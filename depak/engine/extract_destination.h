// The folder that x and e extract into. The work runs with it as the current
// folder, since libarchive's secure extraction refuses absolute and "..";
// the previous current folder comes back when this object goes.
#pragma once

#include <string>

class Outcome;
class Report;

class ExtractDestination {
 public:
  ExtractDestination() = default;
  ~ExtractDestination();
  ExtractDestination(const ExtractDestination &) = delete;
  ExtractDestination &operator=(const ExtractDestination &) = delete;

  // Makes folder (and the folders above it) when missing and enters it; an
  // empty folder means the current one. False when that fails (reported).
  bool Enter(const std::string &folder, Report *report, Outcome *outcome);

 private:
  int previous_ = -1;
};
