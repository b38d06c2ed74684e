// The profile format at the level of bytes: finding a key's value in the
// content of a profile file, and the change that stores a new value. Nothing
// here reads or writes a file or allocates; content is any bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

// A run of bytes inside content or inside a caller's string.
struct ProfileSlice {
  const char *bytes;
  size_t length;
};

// The value stored under section and key, with the blanks around it and one
// pair of enclosing double quotes removed. False when the section or the key
// is absent. Names match without regard to ASCII case; only the first
// section of that name is searched, and its first key of that name counts.
bool ProfileFindValue(const char *content, size_t contentLength, const char *section,
                      const char *key, ProfileSlice *value);

// Blanks, an optional sign and decimal digits up to the first other byte,
// reduced modulo 65536; 0 when there are no digits.
uint16_t ProfileIntFromText(const char *text, size_t length);

// The integer under section and key, or defaultValue when the key is absent
// or its value is empty.
uint16_t ProfileIntFromContent(const char *content, size_t contentLength, const char *section,
                               const char *key, int16_t defaultValue);

// The most pieces that a change inserts: a line end, "[", the section, "]",
// a line end, the key, "=", the value and a final line end.
enum { kProfileMaxInsertedPieces = 9 };

// A change to content: keptHead bytes stay, the next removedLength bytes
// give way to the inserted pieces in order, and the rest stays.
struct ProfileEdit {
  size_t keptHead;
  size_t removedLength;
  ProfileSlice inserted[kProfileMaxInsertedPieces];
  size_t insertedCount;
};

enum ProfileEditPlan {
  kProfileEditMade,       // edit holds the change
  kProfileEditNotNeeded,  // the key already holds exactly that value text
  kProfileEditRefused,    // the names or the value cannot be stored as one line
};

// Plans storing value under section and key: an existing value is replaced
// where it stands, a new key line goes after the last key of the section (or
// right after its header), and a missing section is appended at the end. New
// lines take the content's first line end, or LF when it has none. The
// pieces of edit point into section, key and value, which must outlive it.
ProfileEditPlan ProfilePlanEdit(const char *content, size_t contentLength, const char *section,
                                const char *key, const char *value, ProfileEdit *edit);

// Length of content after edit.
size_t ProfileEditedLength(size_t contentLength, const ProfileEdit *edit);

// Writes content with edit applied into out, which has room for
// ProfileEditedLength bytes.
void ProfileApplyEdit(const char *content, size_t contentLength, const ProfileEdit *edit,
                      char *out);
