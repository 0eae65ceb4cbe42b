#include "img/viewer/startup.h"
#include "img/Picture/textureHints.h"
#include "img/viewer/commandLineInfo.h"
#include "platform/commandLine.h"
#include "platform/programPath.h"
#include <cstdio>

std::string ConfigCheckMessage(int result, const char *text, const std::string &programFileName)
{
  const char *tmpl;
  switch (result)
  {
  case CCRNoRegistry: tmpl = "Missing registry entry %1.\nVerify application is installed correctly ."; break;
  case CCRBad: tmpl = "Config file %1 is bad.\nContact config administrator."; break;
  case CCRTooNew: tmpl = "Newer version of %2 is required by %1."; break;
  default: tmpl = "Config file %1 not found.\nVerify config folder can be accessed."; break;
  }
  return FormatString2(tmpl, text, programFileName.c_str());
}

// Start-up up to the end of the run; the caller unloads the hints on every path.
static int RunLoaded(int argc, const char *const *argv)
{
  SetProgramPathFallback(argc > 0 ? argv[0] : nullptr);

  RString configText, parseMessages;
  ConverterConfigResult config = LoadConverterConfig(configText, &parseMessages);
  if (config != CCROk)
  {
    // Without a window the message, and for a config that fails to parse
    // the parser's reasons before it, go to standard error.
    std::string msg = ConfigCheckMessage(config, configText.Data(), GetProgramFileName());
    fprintf(stderr, "%s%s\n", parseMessages.Data(), msg.c_str());
    return 1;
  }

  CMorwickCommandLineInfo info;
  SplitCommandLine(argc, argv, [&info](const char *text, bool isFlag, bool isLast) {
    info.ParseParam(text, isFlag, isLast);
  });
  if (info.RunConversion()) return info.Failed() ? 1 : 0;

  fprintf(stderr, "The texture viewer window is not part of this build yet; "
                  "use --convert SOURCE DESTINATION.\n");
  return 1;
}

int RunMorwick(int argc, const char *const *argv)
{
  int status = RunLoaded(argc, argv);
  UnloadTextureHints(); // application exit: whatever the config check loaded goes
  return status;
}
