/*
 * Launches the archive worker as a confined child process and hands back the handles needed to
 * talk to it. StartWorker first builds the shared mapping, the report pipe, the stop event and, if
 * asked, a password pipe, then the job, the restricted token and the list of handles that pass
 * over. The process is created suspended, put in the job and only then resumed. What has been made
 * so far is kept in StartedWorker, zeroed at the start, so StopWorker can undo a half-done start
 * as well as end a worker that runs.
 */
#include "depak/library/windows/worker_start.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "depak/library/windows/ansi_text.h"
#include "depak/worker/worker_protocol.h"

namespace {

// Longer than any path the system gives, \\?\ paths included.
const DWORD kMostPathUnits = 32768;
// One start lists at most the channel, the mapping and the stop event, plus the password pipe and
// two standard streams: 3 + 1 + 2 = 6. StartWorker appends by count alone, so raise this before
// adding another handle.
const size_t kMostInheritedHandles = 6;

// The full path of depak-worker.exe beside the module that holds this code
// (DEPAK.DLL): never one found through the search path.
bool WorkerPath(std::wstring *path) {
  // The address of this very function picks out the module, so the answer is the library and not
  // the program that loaded it. The reference count stays as it was, so there is no FreeLibrary to
  // pair with this.
  HMODULE self;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&WorkerPath), &self))
    return false;
  path->assign(kMostPathUnits, L'\0');
  // A path that does not fit is cut and gives the full buffer size as its length, so a length of
  // kMostPathUnits counts as a failure too.
  DWORD length = GetModuleFileNameW(self, &(*path)[0], kMostPathUnits);
  if (length == 0 || length >= kMostPathUnits) return false;
  path->resize(length);
  size_t slash = path->rfind(L'\\');
  if (slash == std::wstring::npos) return false;
  // For C:\Tools\DEPAK.DLL the last backslash is at index 8, and everything from 9 on gives way to
  // the worker's file name.
  path->replace(slash + 1, std::wstring::npos, L"" DEPAK_WORKER_FILE_NAME);
  return true;
}

// The result is false every time, so that a failing step can end with return Fail(...).
bool Fail(const char *what, char *problem, size_t problemSize) {
  snprintf(problem, problemSize, "cannot start the archive worker: %s (error %lu)", what,
           static_cast<unsigned long>(GetLastError()));
  return false;
}

// A job that kills its process when closed, lets it start no other, bounds
// its memory, and keeps it from the desktop's shared state.
HANDLE MakeJob(uint64_t memoryBytes) {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (!job) return nullptr;
  // A bound above SIZE_MAX is lowered to it rather than just cast: in a 32-bit build 8 GiB would
  // otherwise be cut to its low 32 bits, which are 0.
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION |
      JOB_OBJECT_LIMIT_ACTIVE_PROCESS | JOB_OBJECT_LIMIT_PROCESS_MEMORY;
  // The worker itself takes the one place, which leaves none for a child.
  limits.BasicLimitInformation.ActiveProcessLimit = 1;
  // A 32-bit process cannot be bounded beyond its address space anyway.
  limits.ProcessMemoryLimit = static_cast<SIZE_T>(memoryBytes > SIZE_MAX ? SIZE_MAX : memoryBytes);
  JOBOBJECT_BASIC_UI_RESTRICTIONS ui = {
      JOB_OBJECT_UILIMIT_DESKTOP | JOB_OBJECT_UILIMIT_DISPLAYSETTINGS |
      JOB_OBJECT_UILIMIT_EXITWINDOWS | JOB_OBJECT_UILIMIT_GLOBALATOMS | JOB_OBJECT_UILIMIT_HANDLES |
      JOB_OBJECT_UILIMIT_READCLIPBOARD | JOB_OBJECT_UILIMIT_SYSTEMPARAMETERS |
      JOB_OBJECT_UILIMIT_WRITECLIPBOARD};
  // A job with only part of its limits is never handed out: if either call fails, it is closed and
  // the start fails.
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
      !SetInformationJobObject(job, JobObjectBasicUIRestrictions, &ui, sizeof ui)) {
    CloseHandle(job);
    return nullptr;
  }
  return job;
}

// The caller's token without its privileges (but the one to pass through
// folders) and with the administrators' group for denying only.
HANDLE RestrictedToken(void) {
  HANDLE own;
  if (!OpenProcessToken(GetCurrentProcess(),
                        TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY | TOKEN_QUERY | TOKEN_ADJUST_DEFAULT,
                        &own))
    return nullptr;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                           0, 0, &administrators);
  // The count passed below is 0 when there is no SID, so a null entry is not read.
  SID_AND_ATTRIBUTES denied = {administrators, 0};
  HANDLE restricted = nullptr;
  if (!CreateRestrictedToken(own, DISABLE_MAX_PRIVILEGE, administrators ? 1 : 0, &denied, 0,
                             nullptr, 0, nullptr, &restricted))
    restricted = nullptr;
  if (administrators) FreeSid(administrators);
  CloseHandle(own);
  return restricted;
}

// The mitigations the worker starts with; a system that lacks an attribute
// starts it without that one.
struct StartAttributes {
  LPPROC_THREAD_ATTRIBUTE_LIST list = nullptr;
  // The attribute list keeps pointers to this array and to the two policy values below, not
  // copies. They therefore live beside the list and must stay in place until the process has been
  // created.
  HANDLE inherited[kMostInheritedHandles];
  size_t inheritedCount = 0;
  DWORD64 mitigations = PROCESS_CREATION_MITIGATION_POLICY_PROHIBIT_DYNAMIC_CODE_ALWAYS_ON |
                        PROCESS_CREATION_MITIGATION_POLICY_IMAGE_LOAD_NO_REMOTE_ALWAYS_ON |
                        PROCESS_CREATION_MITIGATION_POLICY_IMAGE_LOAD_NO_LOW_LABEL_ALWAYS_ON |
                        PROCESS_CREATION_MITIGATION_POLICY_EXTENSION_POINT_DISABLE_ALWAYS_ON;
  DWORD childPolicy = PROCESS_CREATION_CHILD_PROCESS_RESTRICTED;
  ~StartAttributes() {
    if (!list) return;
    DeleteProcThreadAttributeList(list);
    free(list);
  }
};

// Only the handles listed pass to the worker, whatever else is inheritable.
bool MakeAttributes(StartAttributes *attributes) {
  SIZE_T size = 0;
  // This call is expected to fail: without a list it only reports how many bytes three attributes
  // need.
  InitializeProcThreadAttributeList(nullptr, 3, 0, &size);
  attributes->list = static_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(malloc(size));
  if (!attributes->list || !InitializeProcThreadAttributeList(attributes->list, 3, 0, &size)) {
    // Freed and set to null here, since the destructor would otherwise delete a list that was
    // never initialized.
    free(attributes->list);
    attributes->list = nullptr;
    return false;
  }
  // The handle list is the one attribute the start insists on. It reads inheritedCount now, so the
  // array must be complete before this function is called. On failure the list is left to the
  // destructor.
  if (!UpdateProcThreadAttribute(attributes->list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                 attributes->inherited, attributes->inheritedCount * sizeof(HANDLE),
                                 nullptr, nullptr))
    return false;
  UpdateProcThreadAttribute(attributes->list, 0, PROC_THREAD_ATTRIBUTE_MITIGATION_POLICY,
                            &attributes->mitigations, sizeof attributes->mitigations, nullptr,
                            nullptr);
  UpdateProcThreadAttribute(attributes->list, 0, PROC_THREAD_ATTRIBUTE_CHILD_PROCESS_POLICY,
                            &attributes->childPolicy, sizeof attributes->childPolicy, nullptr,
                            nullptr);
  return true;
}

// A pipe that holds password for the worker to read: its read end
// (inheritable), or null. The pipe's buffer takes it whole, so nothing waits.
HANDLE PasswordPipe(const char *password, SECURITY_ATTRIBUTES *inherit) {
  size_t length = strlen(password);
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  // An overlong password is refused before a pipe exists, so there is nothing to close on that
  // path.
  if (length > kMostPasswordBytes || !CreatePipe(&readEnd, &writeEnd, inherit, 0)) return nullptr;
  DWORD written = 0;
  // The write happens before the worker exists, so a short write is noticed here and fails the
  // start. Only the read end stays inheritable.
  bool whole = SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0) &&
               WriteFile(writeEnd, password, static_cast<DWORD>(length), &written, nullptr) &&
               written == length;
  // With the last write end closed, the worker meets the end of the pipe right after the password
  // instead of waiting for more.
  CloseHandle(writeEnd);
  if (whole) return readEnd;
  CloseHandle(readEnd);
  return nullptr;
}

// Inheritable copies of the caller's standard input and output, for a
// streamed command that works on them; null for a stream the caller lacks.
struct StandardCopies {
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  // The copies are closed when StartWorker returns; by then a started worker has inherited its
  // own.
  ~StandardCopies() {
    if (input) CloseHandle(input);
    if (output) CloseHandle(output);
  }
};

// Duplicating leaves the caller's own handle as it was, inheritable or not. GetStdHandle gives
// null for a stream that is not there and INVALID_HANDLE_VALUE for an error, and both end as null
// here.
HANDLE InheritableCopy(DWORD which) {
  HANDLE own = GetStdHandle(which);
  HANDLE copy = nullptr;
  if (!own || own == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

// Builds the worker's command line: the quoted path, the task's word, then numbers known only by
// their position, in an order that differs by task. The text itself stays in the mapping and only
// its size is given, so it needs no quoting. Change an order only together with the worker's
// reading of it.
std::wstring CommandLineOf(const std::wstring &path, const WorkerRequest *request, size_t textSize,
                           HANDLE channel, HANDLE mapping, HANDLE stop, HANDLE password) {
  // At its longest the run form needs 170 characters beside its word: six 64-bit values of 20
  // digits, 39 for the five smaller fields and 11 spaces.
  char arguments[256];
  // An inherited handle has the same value in the child, so its number is enough to find it there.
  // A null password handle goes over as 0.
  unsigned long long handles[4] = {
      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(channel)),
      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(mapping)),
      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(stop)),
      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(password))};
  unsigned long long base = request->compressionMemoryBase;
  switch (request->task) {
    case WorkerTask::kRun:
      snprintf(arguments, sizeof arguments, "%s %d %d %d %u %d %llu %zu %llu %llu %llu %llu",
               kWorkerRun, request->compressionLevel, request->overwriteByDefault,
               request->progress ? 1 : 0, static_cast<unsigned>(request->outputSize),
               request->nameCodePage, base, textSize, handles[0], handles[1], handles[2],
               handles[3]);
      break;
    case WorkerTask::kCheck:
      snprintf(arguments, sizeof arguments, "%s %d %d %d %zu %llu %llu %llu %llu", kWorkerCheck,
               request->progress ? 1 : 0, static_cast<int>(request->checkMode),
               request->nameCodePage, textSize, handles[0], handles[1], handles[2], handles[3]);
      break;
    case WorkerTask::kStream:
      snprintf(arguments, sizeof arguments, "%s %d %d %d %d %d %llu %zu %llu %llu %llu %llu",
               kWorkerStream, request->compressionLevel, request->overwriteByDefault,
               request->progress ? 1 : 0, request->nameCodePage, request->standardStreams ? 1 : 0,
               base, textSize, handles[0], handles[1], handles[2], handles[3]);
      break;
  }
  std::wstring line = L"\"" + path + L"\" ";
  for (const char *c = arguments; *c; ++c) line += static_cast<wchar_t>(*c);
  return line;
}

// The mapping of text and report, with the text in place.
bool MakeMapping(const WorkerRequest *request, size_t textSize, SECURITY_ATTRIBUTES *inherit,
                 StartedWorker *worker) {
  // For a run with 10 bytes of text and an outputSize of 100 this is 11 + 101 = 112 bytes, and the
  // report begins at offset 11. For the other tasks no room is made for a report, and
  // worker->report must not be used.
  size_t size = textSize + 1 + (request->task == WorkerTask::kRun ? request->outputSize + 1u : 0);
  // INVALID_HANDLE_VALUE asks for memory backed by the paging file. It starts as zeros, so a
  // report the worker never wrote reads as an empty string.
  worker->mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, inherit, PAGE_READWRITE, 0,
                                       static_cast<DWORD>(size), nullptr);
  if (!worker->mapping) return false;
  worker->view = static_cast<char *>(
      MapViewOfFile(worker->mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, size));
  if (!worker->view) return false;
  memcpy(worker->view, request->text, textSize + 1);
  worker->report = worker->view + textSize + 1;
  return true;
}

}  // namespace

bool StartWorker(const WorkerRequest *request, uint64_t memoryBytes, StartedWorker *worker,
                 char *problem, size_t problemSize) {
  // StopWorker closes whatever is not null, so this must come before the first step that can fail.
  memset(worker, 0, sizeof *worker);
  std::wstring path;
  if (!WorkerPath(&path)) {
    snprintf(problem, problemSize,
             "cannot start the archive worker: cannot find the folder of "
             "the library");
    return false;
  }
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  size_t textSize = strlen(request->text);
  HANDLE writeEnd = nullptr;
  // The chain stops at the first failure, and later handles stay null for the cleanup. The event
  // is manual-reset and starts unset: once set, it stays set however often the worker looks at it.
  bool made = MakeMapping(request, textSize, &inherit, worker) &&
              CreatePipe(&worker->channel, &writeEnd, &inherit, 0) &&
              SetHandleInformation(worker->channel, HANDLE_FLAG_INHERIT, 0) &&
              (worker->stop = CreateEventW(&inherit, TRUE, FALSE, nullptr)) != nullptr;
  if (!made) {
    if (writeEnd) CloseHandle(writeEnd);
    StopWorker(worker);
    return Fail("no room for its channel", problem, problemSize);
  }
  HANDLE password = request->password ? PasswordPipe(request->password, &inherit) : nullptr;
  if (request->password && !password) {
    CloseHandle(writeEnd);
    StopWorker(worker);
    return Fail("cannot hand it the password", problem, problemSize);
  }
  worker->job = MakeJob(memoryBytes);
  HANDLE token = worker->job ? RestrictedToken() : nullptr;
  StartAttributes attributes;
  // The system refuses a handle list with a null or a non-inheritable handle in it, so the
  // optional ones are added only when they exist.
  attributes.inherited[attributes.inheritedCount++] = writeEnd;
  attributes.inherited[attributes.inheritedCount++] = worker->mapping;
  attributes.inherited[attributes.inheritedCount++] = worker->stop;
  if (password) attributes.inherited[attributes.inheritedCount++] = password;
  StandardCopies standard;
  if (request->standardStreams) {
    standard.input = InheritableCopy(STD_INPUT_HANDLE);
    standard.output = InheritableCopy(STD_OUTPUT_HANDLE);
    if (standard.input) attributes.inherited[attributes.inheritedCount++] = standard.input;
    if (standard.output) attributes.inherited[attributes.inheritedCount++] = standard.output;
  }
  if (!worker->job || !token || !MakeAttributes(&attributes)) {
    bool noJob = !worker->job;
    if (token) CloseHandle(token);
    if (password) CloseHandle(password);
    CloseHandle(writeEnd);
    StopWorker(worker);
    return Fail(noJob ? "cannot make its job" : "cannot restrict its token", problem, problemSize);
  }
  std::wstring line =
      CommandLineOf(path, request, textSize, writeEnd, worker->mapping, worker->stop, password);
  // The larger structure and its own size in cb go together with EXTENDED_STARTUPINFO_PRESENT
  // below; without that flag the attribute list would be ignored.
  STARTUPINFOEXW startup = {};
  startup.StartupInfo.cb = sizeof startup;
  startup.lpAttributeList = attributes.list;
  // Otherwise the worker's standard handles are none of the caller's.
  if (request->standardStreams) {
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = standard.input;
    startup.StartupInfo.hStdOutput = standard.output;
    startup.StartupInfo.hStdError = nullptr;
  }
  // Suspended, so that the job can take the process before it runs; detached, so that it does not
  // share the caller's console. Unless the background mode is asked for, it gets the caller's own
  // priority class.
  DWORD flags =
      CREATE_SUSPENDED | DETACHED_PROCESS | EXTENDED_STARTUPINFO_PRESENT |
      CREATE_BREAKAWAY_FROM_JOB |
      (request->lowPriority ? IDLE_PRIORITY_CLASS : GetPriorityClass(GetCurrentProcess()));
  PROCESS_INFORMATION started = {};
  // The path is given as the application's name, so no search takes place. The command line must
  // be a writable buffer, hence &line[0]. As the token is a restricted form of the caller's own,
  // the caller needs no special privilege to assign it.
  BOOL created = CreateProcessAsUserW(token, path.c_str(), &line[0], nullptr, nullptr, TRUE, flags,
                                      nullptr, nullptr, &startup.StartupInfo, &started);
  // A caller inside a job that allows no breakaway: the worker joins ours inside it.
  if (!created && GetLastError() == ERROR_ACCESS_DENIED)
    created = CreateProcessAsUserW(token, path.c_str(), &line[0], nullptr, nullptr, TRUE,
                                   flags & ~CREATE_BREAKAWAY_FROM_JOB, nullptr, nullptr,
                                   &startup.StartupInfo, &started);
  // Kept now, because the calls that clean up may change the last error before the report line is
  // written.
  DWORD error = GetLastError();
  CloseHandle(token);
  // The worker must hold the only write end: while this copy is open, reading the channel would
  // not end when the worker does.
  CloseHandle(writeEnd);
  if (password) CloseHandle(password);
  if (!created) {
    StopWorker(worker);
    char *pathText = Utf8FromWide(path.c_str());
    snprintf(problem, problemSize, "cannot start the archive worker: %s (error %lu)",
             pathText ? pathText : "?", static_cast<unsigned long>(error));
    free(pathText);
    return false;
  }
  worker->process = started.hProcess;
  // Inside its job before it runs a single instruction of its own.
  if (!AssignProcessToJobObject(worker->job, started.hProcess)) {
    // The process is not in the job yet, so closing the job would leave it behind, suspended; it
    // has to be ended directly.
    TerminateProcess(started.hProcess, 1);
    CloseHandle(started.hThread);
    StopWorker(worker);
    return Fail("cannot put it in its job", problem, problemSize);
  }
  // The class asked at creation is not kept by every system (Wine); set again here.
  if (request->lowPriority) SetPriorityClass(started.hProcess, IDLE_PRIORITY_CLASS);
  ResumeThread(started.hThread);
  CloseHandle(started.hThread);
  return true;
}

// Closing the job's handle comes first and ends a worker that still runs. The view goes too, so
// copy the report out before calling this. The fields are zeroed at the end, which makes a second
// call do nothing.
void StopWorker(StartedWorker *worker) {
  if (worker->job) CloseHandle(worker->job);
  if (worker->process) CloseHandle(worker->process);
  if (worker->channel) CloseHandle(worker->channel);
  if (worker->stop) CloseHandle(worker->stop);
  if (worker->view) UnmapViewOfFile(worker->view);
  if (worker->mapping) CloseHandle(worker->mapping);
  memset(worker, 0, sizeof *worker);
}
