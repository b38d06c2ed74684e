/*
 * Switches the calling thread's character type locale for the life of an object; other threads and
 * locale categories are unaffected.
 */
#include "depak/engine/system/thread_locale.h"

#include <locale.h>

struct ScopedThreadLocale::Saved {
  locale_t own;
  locale_t previous;
};

ScopedThreadLocale::ScopedThreadLocale(ThreadCharset charset) : saved_(nullptr) {
  const char *name = charset == ThreadCharset::kBytes ? "C" : "C.UTF-8";
  locale_t own = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0));
  // Without the locale nothing is switched, and the null saved_ tells the destructor so.
  if (!own) return;
  saved_ = new Saved{own, uselocale(own)};
}

ScopedThreadLocale::~ScopedThreadLocale() {
  if (!saved_) return;
  // The previous locale returns first, because one still in use must not be freed.
  uselocale(saved_->previous);
  freelocale(saved_->own);
  delete saved_;
}
