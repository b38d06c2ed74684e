#include "depak/engine/reading/missing_program.h"

#include <archive.h>
#include <string.h>

std::string MissingProgram(archive *a) {
  // libarchive says only this, in its text: 'Can't initialize filter;
  // unable to run program "lzop -d"'. The name is the command's first word.
  static const char kMarker[] = "unable to run program \"";
  const char *text = archive_error_string(a);
  const char *found = text ? strstr(text, kMarker) : nullptr;
  if (!found) return "";
  found += sizeof kMarker - 1;
  size_t length = strcspn(found, " \"");
  return std::string(found, length);
}
