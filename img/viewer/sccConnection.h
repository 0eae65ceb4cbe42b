#pragma once
#include "img/viewer/msSccFunctions.h"
#include <string>

// The one connection of the program: constructed before main, closed at
// exit. The main window reaches it through GSccFunctions and plugs its
// message box into GSccProvider.
extern MsSccFunctions GSccProvider;
extern SccFunctions *const GSccFunctions;

// The user profile as the main window's source-control settings use it
// (the same calls as the viewer host's profile).
class SccProfile
{
public:
  virtual ~SccProfile() = default;
  virtual int GetProfileInt(const std::string &section, const std::string &key,
                            int defaultValue) = 0;
  virtual std::string GetProfileString(const std::string &section, const std::string &key,
                                       const std::string &defaultValue) = 0;
  virtual bool WriteProfileInt(const std::string &section, const std::string &key, int value) = 0;
  virtual bool WriteProfileString(const std::string &section, const std::string &key,
                                  const std::string &value) = 0;
};

// At window creation: when the section says "connected", reopens its
// project ("server", "project", "workingDir") with the window as parent and
// no user; the provider asks only for names that are empty. A reconnection
// that the provider refuses clears "connected", so it is not tried at every
// start; one that cannot reach the provider (none registered, a library that
// does not load or lacks entry points, a provider that fails to initialise)
// leaves the section as it was, so the project reopens once the provider is
// mended. Answers the result of the open, 0 when there was nothing to reopen.
int RestoreSccConnection(SccFunctions &scc, SccProfile &profile, const char *section,
                         void *window);

// At closing: keeps an open connection in the section; writes nothing when
// no project is open.
void SaveSccConnection(SccFunctions &scc, SccProfile &profile, const char *section);

// The source-control properties command: with a project open, closes it and
// lets the user choose anew; otherwise opens with the provider's project
// dialog over the window.
int SccPropertiesCommand(SccFunctions &scc, void *window);
