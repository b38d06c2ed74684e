// The character set that libarchive converts entry names with is the calling
// thread's. The engine runs in UTF-8 so that names stored as UTF-8 (zip, 7z)
// come out as those bytes; it leaves the process's own locale alone.
#pragma once

#include <locale.h>

class ScopedThreadLocale {
 public:
  // Switches the thread to the named locale's character set; stays as it
  // was when that locale is missing.
  explicit ScopedThreadLocale(const char *name);
  ~ScopedThreadLocale();
  ScopedThreadLocale(const ScopedThreadLocale &) = delete;
  ScopedThreadLocale &operator=(const ScopedThreadLocale &) = delete;

 private:
  locale_t own_;
  locale_t previous_;
};
