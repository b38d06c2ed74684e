/*
 * Turns the engine's callbacks into channel messages, cut or split to fit the message limit.
 * Temporaries are also kept by absolute path in a list, which the early-exit handler walks to
 * delete what is left. The list changes before the matching message is sent.
 */
#include "depak/worker/worker_tellers.h"

#include <string.h>

#include "depak/worker/worker_channel.h"
#include "depak/worker/worker_protocol.h"

namespace {

std::vector<std::string> g_temporaries;

}  // namespace

void TellProgress(void *, uint64_t entriesDone, uint64_t entriesTotal, uint64_t bytesDone,
                  uint64_t bytesTotal, const char *name) {
  char message[kMessageLimit - kMessageHeaderSize];
  ProgressMessage progress = {entriesDone, entriesTotal, bytesDone, bytesTotal};
  memcpy(message, &progress, sizeof progress);
  // A name too long for one message is cut; the bar shows only its end anyway.
  size_t length = strlen(name);
  // 8187 - 32 leaves 8155 bytes for the name.
  size_t room = sizeof message - sizeof progress;
  const char *shown = length > room ? name + (length - room) : name;
  size_t shownLength = length > room ? room : length;
  memcpy(message + sizeof progress, shown, shownLength);
  SendMessage(kProgressMessage, message, sizeof progress + shownLength);
}

void TellTemporary(void *, const char *path, int created) {
  if (created == 2) {
    // An empty path must stay empty, as it ends the list of folders.
    std::string folder = path[0] == '\0' ? std::string() : FolderPath(path);
    SendMessage(kWritableMessage, folder.data(), folder.size());
    return;
  }
  std::string absolute = AbsolutePath(path);
  // Any earlier entry goes first, so a path told twice is listed once and an ended one is not
  // deleted later.
  for (size_t i = 0; i < g_temporaries.size(); ++i) {
    if (g_temporaries[i] != absolute) continue;
    g_temporaries.erase(g_temporaries.begin() + static_cast<long>(i));
    break;
  }
  if (created) g_temporaries.push_back(absolute);
  SendMessage(created ? kTemporaryMessage : kEndedMessage, absolute.data(), absolute.size());
}

void TellReportText(void *, const char *line, size_t length, int problem) {
  char message[kMessageLimit - kMessageHeaderSize];
  message[0] = static_cast<char>(problem ? 1 : 0);
  const size_t room = sizeof message - 1;
  // Runs at least once, so an empty line still sends its flag byte; 10000 bytes go as 8186 and
  // 1814.
  do {
    size_t piece = length < room ? length : room;
    memcpy(message + 1, line, piece);
    SendMessage(kReportTextMessage, message, piece + 1);
    line += piece;
    length -= piece;
  } while (length > 0);
}

const std::vector<std::string> &ListedTemporaries() { return g_temporaries; }
