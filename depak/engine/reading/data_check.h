// Reading every entry's data to see that it is whole, for t and for the full
// check of DePakCheckArchive alike.
#pragma once

#include <stdint.h>

class ArchiveInput;
class NameFilter;
class Outcome;
class ProgressMeter;
class Report;

// Reads the data of each entry of input that filter selects (every entry for
// a null filter), checked as the format allows (checksums, sizes). A damaged
// entry is reported and given to outcome, and the reading goes on. A zip's
// entries are checked with up to threads threads (0 for every usable core,
// 1 for libarchive's reading alone; zip_data_precheck.h). Returns how many
// entries were read.
uint64_t CheckEveryEntrysData(ArchiveInput *input, NameFilter *filter, int threads, Report *report,
                              Outcome *outcome, ProgressMeter *progress);
