/*
 * Fits one closing line into a bounded report, cutting back at newlines.
 */
#include "depak/library/report_line.h"

#include <string.h>

void AppendReportLine(char *output, uint16_t outputSize, const char *line) {
  size_t used = strnlen(output, outputSize);
  size_t length = strlen(line) + 1;
  if (length > outputSize) length = outputSize;
  // With outputSize 10, "abc\ndefg\n" takes "xyz" after a cut from 9 to 4.
  while (used > 0 && used + length > outputSize) {
    --used;
    while (used > 0 && output[used - 1] != '\n') --used;
  }
  memcpy(output + used, line, length - (length > 0 ? 1 : 0));
  if (length > 0) output[used + length - 1] = '\n';
  output[used + length] = '\0';
}
