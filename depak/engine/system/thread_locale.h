// The character set that libarchive converts entry names with is the calling
// thread's; the process's own locale is left alone. On Linux the engine runs
// in UTF-8, so that names stored as UTF-8 (zip, 7z) come out as those bytes.
// Windows' C library has no UTF-8 locale: there names pass libarchive's
// UTF-8 and wide calls (system/entry_names.h), and the thread takes the
// user's ANSI code page, in which names that an archive does not mark as
// UTF-8 were written.
#pragma once

enum class ThreadCharset {
  kEngineText,  // as above: UTF-8, or on Windows the user's code page
  kBytes,       // the C locale: bytes pass unchanged
};

class ScopedThreadLocale {
 public:
  // Switches the thread's character set; stays as it was when the system
  // lacks the locale.
  explicit ScopedThreadLocale(ThreadCharset charset);
  ~ScopedThreadLocale();
  ScopedThreadLocale(const ScopedThreadLocale &) = delete;
  ScopedThreadLocale &operator=(const ScopedThreadLocale &) = delete;

 private:
  struct Saved;
  Saved *saved_;  // null when nothing changed
};
