#pragma once
#include <signal.h>

// Temporary files of saves in progress. They are removed when the process
// ends before the save does: on SIGINT, SIGQUIT, SIGTERM or SIGHUP (when the
// program has left that signal at its default action) and at exit. A save
// registers its temporary while it exists and forgets it once it is renamed
// or removed.
namespace LiveTempFiles
{
// Blocks those signals on the calling thread while it lives, so that no
// signal falls between the creation of a temporary and its registration.
// A signal sent to the process goes to any thread that does not block it:
// the other threads of the program block them for their whole life (the
// kept threads start inside a SignalBlock and keep its mask), so it waits
// until the block ends.
class SignalBlock
{
  sigset_t _saved;

public:
  SignalBlock();
  ~SignalBlock();
  SignalBlock(const SignalBlock &) = delete;
  SignalBlock &operator=(const SignalBlock &) = delete;
};

// A slot number for the path, or -1 when every slot is taken or the path is
// too long (the file is then not removed on a signal). Installs the signal
// and exit handlers the first time.
int Add(const char *path);
// Forgets the slot (-1 does nothing).
void Remove(int slot);
} // namespace LiveTempFiles
