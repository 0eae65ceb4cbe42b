#include "img/viewer/startup.h"
#include "essentials/Memory/largeBlocks.h"
#include "img/Picture/textureHints.h"
#include "img/viewer/commandLineInfo.h"
#include "platform/commandLine.h"
#include "img/viewer/consoleViewerHost.h"
#include "img/viewer/displayCheck.h"
#include "platform/programPath.h"
#include "img/viewer/shellRegistration.h"
#include "img/viewer/windowModule.h"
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

std::string ShellCommandFile(int argc, const char *const *argv)
{
  std::string file;
  SplitCommandLine(argc, argv, [&file](const char *text, bool isFlag, bool, const char *) {
    if (!isFlag && file.empty()) file = text;
  });
  return file;
}

// The conversion request of the command line; reading it has no effect.
static CMorwickCommandLineInfo ConversionRequest(int argc, const char *const *argv)
{
  CMorwickCommandLineInfo info;
  SplitCommandLine(argc, argv, [&info](const char *text, bool isFlag, bool isLast, const char *argument) {
    info.ParseParam(text, isFlag, isLast, argument);
  });
  return info;
}

// Start-up up to the end of the run; the caller unloads the hints on every path.
static int RunLoaded(int argc, const char *const *argv, WindowedFrontEnd *frontEnd)
{
  SetProgramPathFallback(argc > 0 ? argv[0] : nullptr);

  // The conversion request is read first, so that a conversion never needs a
  // display.
  CMorwickCommandLineInfo info = ConversionRequest(argc, argv);
  bool windowed = !info.Converting() && frontEnd && frontEnd->OpenDisplay();

  // The viewer registers its document types with the desktop at every
  // windowed start, before the config is looked at.
  if (windowed) RegisterShellFileTypes(GetProgramPath());

  ConsoleViewerHost console;
  ViewerHost &host = windowed ? frontEnd->Host() : static_cast<ViewerHost &>(console);
  RString configText, parseMessages;
  ConverterConfigResult config = LoadConverterConfig(configText, &parseMessages);
  if (config != CCROk)
  {
    // The parser's reasons for a config that fails to parse go to standard
    // error before the message.
    host.WriteStandardError(parseMessages.Data());
    host.ShowMessage(ConfigCheckMessage(config, configText.Data(), GetProgramFileName()));
    return 1;
  }

  if (info.Refused())
  {
    fputs(info.RefusalMessage().c_str(), stderr);
    return 1;
  }
  if (info.RunConversion()) return info.Failed() ? 1 : 0;

  if (!windowed)
  {
    fputs(NoDisplayMessage, stderr);
    return 1;
  }
  return frontEnd->Run(ShellCommandFile(argc, argv));
}

int RunMorwick(int argc, const char *const *argv, WindowedFrontEnd *frontEnd)
{
  int status = RunLoaded(argc, argv, frontEnd);
  UnloadTextureHints(); // application exit: whatever the config check loaded goes
  return status;
}

int RunMorwickProgram(int &argc, char **argv)
{
  // Only a window needs the toolkit: the window module runs the whole start-up
  // with its front end, as RunMorwick above does.
  if (!ConversionRequest(argc, argv).Converting() && CanOpenDisplay()) return RunWindowModule(argc, argv);
  // Without a window the program does one job and ends.
  KeepHeapForOneJob();
  return RunMorwick(argc, argv);
}
