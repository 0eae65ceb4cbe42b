#include "platform/liveTempFiles.h"
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

namespace
{
constexpr int SlotCount = 32;

// The claims and their owners lie together, apart from the paths, so that a
// walk over the claims (at exit, in a signal handler) reads one page, not one
// a slot. Wholly initialised by constants, the table sits in zeroed memory
// that no start-up code writes.
struct Slots
{
  std::atomic<bool> used[SlotCount] = {};
  pid_t owner[SlotCount] = {}; // a child made by fork leaves its parent's saves alone
  char path[SlotCount][PATH_MAX] = {};
};

constinit Slots slots;
std::mutex claimLock; // claiming a slot; the handlers only read

// The signals whose default action ends the process and that a user or the
// system sends to stop a program: interrupt, quit, termination, and the
// hang-up of a closed terminal.
constexpr int TerminatingSignalList[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

sigset_t TerminatingSignals()
{
  sigset_t set;
  sigemptyset(&set);
  for (int sig : TerminatingSignalList) sigaddset(&set, sig);
  return set;
}

// Async-signal-safe: getpid, unlink and atomic loads only.
void RemoveAll()
{
  pid_t self = getpid();
  for (int i = 0; i < SlotCount; ++i)
    if (slots.used[i].load(std::memory_order_acquire) && slots.owner[i] == self) unlink(slots.path[i]);
}

void OnTerminatingSignal(int sig)
{
  int saved = errno;
  RemoveAll();
  // End as the signal would have ended the process without us.
  signal(sig, SIG_DFL);
  raise(sig);
  errno = saved;
}

void InstallIfDefault(int sig)
{
  struct sigaction old;
  if (sigaction(sig, nullptr, &old) != 0) return;
  // A handler of the program's own, or an ignored signal, stays as it is.
  if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) return;
  struct sigaction act;
  memset(&act, 0, sizeof act);
  act.sa_handler = OnTerminatingSignal;
  act.sa_mask = TerminatingSignals();
  sigaction(sig, &act, nullptr);
}

void InstallHandlers()
{
  static std::once_flag once;
  std::call_once(once, [] {
    for (int sig : TerminatingSignalList) InstallIfDefault(sig);
    atexit(RemoveAll);
  });
}
} // namespace

namespace LiveTempFiles
{
SignalBlock::SignalBlock()
{
  sigset_t set = TerminatingSignals();
  pthread_sigmask(SIG_BLOCK, &set, &_saved);
}

SignalBlock::~SignalBlock() { pthread_sigmask(SIG_SETMASK, &_saved, nullptr); }

int Add(const char *path)
{
  InstallHandlers();
  size_t length = strlen(path);
  if (length >= PATH_MAX) return -1;
  std::lock_guard<std::mutex> lock(claimLock);
  for (int i = 0; i < SlotCount; ++i)
  {
    if (slots.used[i].load(std::memory_order_relaxed)) continue;
    memcpy(slots.path[i], path, length + 1);
    slots.owner[i] = getpid();
    slots.used[i].store(true, std::memory_order_release);
    return i;
  }
  return -1;
}

void Remove(int slot)
{
  if (slot < 0 || slot >= SlotCount) return;
  std::lock_guard<std::mutex> lock(claimLock);
  slots.used[slot].store(false, std::memory_order_release);
}
} // namespace LiveTempFiles
