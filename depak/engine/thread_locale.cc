/*
 * Gives the calling thread a locale and later restores its former one, so both ends must run on
 * the same thread.
 */
#include "depak/engine/thread_locale.h"

ScopedThreadLocale::ScopedThreadLocale(const char *name)
    : own_(newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0))),
      previous_(own_ ? uselocale(own_) : static_cast<locale_t>(0)) {}

ScopedThreadLocale::~ScopedThreadLocale() {
  if (!own_) return;
  // The thread must leave own_ before it is freed.
  uselocale(previous_);
  freelocale(own_);
}
