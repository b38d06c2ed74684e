// The library's own last lines in a report that the engine wrote.
#pragma once

#include <stdint.h>

// Appends line to the report in output (outputSize + 1 bytes), dropping
// whole last lines to make room when it is full.
void AppendReportLine(char *output, uint16_t outputSize, const char *line);
