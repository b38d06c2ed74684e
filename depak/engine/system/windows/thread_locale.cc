/*
 * Changes LC_CTYPE for the calling thread while the object lives; a null saved_ means there is
 * nothing to restore.
 */
#include "depak/engine/system/thread_locale.h"

#include <locale.h>

#include <string>

struct ScopedThreadLocale::Saved {
  int mode;
  std::string previous;
};

ScopedThreadLocale::ScopedThreadLocale(ThreadCharset charset) : saved_(nullptr) {
  int mode = _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
  const char *previous = setlocale(LC_CTYPE, nullptr);
  if (mode == -1 || !previous) return;
  // The name is copied because a later setlocale may overwrite the string it returned.
  saved_ = new Saved{mode, previous};
  // "" is the user's own locale, with the system's ANSI code page.
  if (!setlocale(LC_CTYPE, charset == ThreadCharset::kBytes ? "C" : "")) {
    _configthreadlocale(mode);
    delete saved_;
    saved_ = nullptr;
  }
}

ScopedThreadLocale::~ScopedThreadLocale() {
  if (!saved_) return;
  // Restored before the mode, while setlocale still affects this thread alone.
  setlocale(LC_CTYPE, saved_->previous.c_str());
  _configthreadlocale(saved_->mode);
  delete saved_;
}
