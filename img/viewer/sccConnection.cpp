/*
 * Carries a source-control project from one run to the next through a profile section. Saving
 * writes a flag and the open connection's names; restoring opens from those names only while the
 * flag is set.
 */
#include "img/viewer/sccConnection.h"

MsSccFunctions GSccProvider;
SccFunctions *const GSccFunctions = &GSccProvider;

namespace
{
// Open takes a null name as a request to ask the provider, so an empty profile string must not
// reach it as "". The pointer belongs to text, which has to outlive its use.
const char *NullWhenEmpty(const std::string &text) { return text.empty() ? nullptr : text.c_str(); }
// The getters may answer null, from which a std::string must not be built.
const char *OrEmpty(const char *text) { return text ? text : ""; }
} // namespace

int RestoreSccConnection(SccFunctions &scc, SccProfile &profile, const char *section,
                         void *window)
{
  if (profile.GetProfileInt(section, "connected", 0) == 0) return 0;
  std::string server = profile.GetProfileString(section, "server", "");
  std::string project = profile.GetProfileString(section, "project", "");
  std::string workingDir = profile.GetProfileString(section, "workingDir", "");
  int result = scc.Open(server.c_str(), NullWhenEmpty(project), NullWhenEmpty(workingDir), window,
                        nullptr);
  if (result != 0 && scc.ReachedProvider()) profile.WriteProfileInt(section, "connected", 0);
  return result;
}

void SaveSccConnection(SccFunctions &scc, SccProfile &profile, const char *section)
{
  if (!scc.IsOpen()) return;
  profile.WriteProfileInt(section, "connected", 1);
  profile.WriteProfileString(section, "server", OrEmpty(scc.GetServerPath()));
  profile.WriteProfileString(section, "project", OrEmpty(scc.GetProjectName()));
  profile.WriteProfileString(section, "workingDir", OrEmpty(scc.GetLocalPath()));
}

int SccPropertiesCommand(SccFunctions &scc, void *window)
{
  if (scc.IsOpen()) return scc.ChooseProject();
  return scc.Open(nullptr, nullptr, nullptr, window, nullptr);
}
