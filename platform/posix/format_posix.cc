/*
 * Formats through vsnprintf, which cuts longer output to fit bufferSize with its NUL.
 */
#include <stdarg.h>
#include <stdio.h>

#include "platform/platform.h"

void PlatformFormat(char *buffer, size_t bufferSize, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(buffer, bufferSize, format, arguments);
  va_end(arguments);
}
