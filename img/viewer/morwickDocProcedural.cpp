#include <cstdio>
#include "essentials/Memory/largeBlocks.h"
#include "img/Procedural/pictureScript.h"
#include "img/viewer/documentPath.h"
#include "img/viewer/documentStrings.h"
#include "img/viewer/morwickDoc.h"
#include "img/viewer/proceduralDialogData.h"
#include "platform/standardErrorCapture.h"
#include "img/viewer/viewerHost.h"

namespace
{
// The picture and colour script types, registered once: the converter
// config does it when it loads, but the viewer runs scripts without one too.
int RunGenerator(Picture &picture, int width, int height, const char *script, void *context)
{
  RegisterPictureScript();
  return picture.CreateProcedural(width, height, script, GenerationProgress, context);
}

int RunFilter(Picture &picture, const char *script, void *context)
{
  RegisterPictureScript();
  return picture.ApplyProceduralFilter(script, GenerationProgress, context);
}

// The error lines a failed script wrote, for its message box; they go on to
// standard error as well.
std::string ScriptErrorMessage(ViewerHost &host, const std::string &errors)
{
  host.WriteStandardError(errors);
  std::string message = errors;
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return message.empty() ? DocText::ScriptFailed : message;
}

// Runs a picture script with standard error captured. A failed script shows
// its errors in a message and answers false; errors of single pixels do not
// stop a script and are only written.
template <class Script>
bool RunReportingErrors(ViewerHost &host, Script run)
{
  StandardErrorCapture capture;
  int result;
  {
    // Freed blocks stay in the heap while the script runs, as in the
    // script tools; given back once it is done.
    HeapKeptForJob heap;
    result = run();
  }
  std::string errors = capture.Finish();
  // The row count gives way to the idle text, whatever the views show next.
  host.SetStatusText(DocText::Ready);
  if (result < 0)
  {
    host.ShowMessage(ScriptErrorMessage(host, errors));
    return false;
  }
  host.WriteStandardError(errors);
  return true;
}
} // namespace

void GenerationProgress(int row, int rows, void *context)
{
  auto *progress = static_cast<GenerationProgressContext *>(context);
  char text[64];
  snprintf(text, sizeof text, DocText::GeneratingRows, row + 1, rows);
  progress->frame->SetStatusText(text);
}

void CMorwickDoc::OnProceduralTexture()
{
  if (IsProceduralDialogOpen())
  {
    _generatorDialog->BringToTop();
    return;
  }
  if (!_proceduralDialogs) return;
  // A texture made by the generator (or saved with its script) opens the
  // dialog on its own script and size.
  ProcedTexData values;
  const PictureData *top = _layers.IsEmpty() ? nullptr : _layers[0].GetPicture();
  if (top && !top->GetProcedural().IsEmpty())
  {
    values.script = top->GetProcedural();
    values.width = top->Width();
    values.height = top->Height();
  }
  _generatorDialog = _proceduralDialogs->CreateGeneratorDialog(*this, values);
}

void CMorwickDoc::OnProceduralFilter()
{
  if (!HasPicture() || !_proceduralDialogs) return;
  ProcedFilterData data;
  data.script = _lastFilterScript;
  data.initScript = _lastFilterInitScript;
  data.scriptFile = _lastFilterScriptFile;
  data.textureFolder = FolderPart(_pathName);
  bool accepted = _proceduralDialogs->RunFilterDialog(data);
  _lastFilterScriptFile = data.scriptFile;
  if (!accepted) return;
  _lastFilterScript = data.script;
  _lastFilterInitScript = data.initScript;
  ApplyProceduralFilter(_lastFilterScript);
}

bool CMorwickDoc::GenerateProcedural(int width, int height, const char *script)
{
  WaitCursor wait(_host);
  _host.SetStatusText(DocText::Generating);
  Ref<PictureData> picture = new PictureData;
  GenerationProgressContext context{&_host, this};
  if (!RunReportingErrors(_host, [&] { return RunGenerator(*picture, width, height, script, &context); }))
    return false;

  // A texture that came from a script is generated over its own file; any
  // other texture is replaced by an untitled one.
  const PictureData *shown = _layers.IsEmpty() ? nullptr : _layers[0].GetPicture();
  if (!shown || shown->GetProcedural().IsEmpty())
  {
    SetPathName(std::string(), false);
    SetTitle(DocText::Untitled);
    SetModifiedFlag(true);
  }
  _fileState = {};
  ResetLayers(); // the generator dialog stays open
  AddGeneratedLayer(picture);
  _host.SelectSourceFormat(_layers[0].GetSourceFormat());
  ShowNewLayers(ViewerHost::ViewUpdate::TopLevel);
  return true;
}

bool CMorwickDoc::ApplyProceduralFilter(const char *script)
{
  PictureData *picture = _layers.IsEmpty() ? nullptr : _layers[0].GetPicture();
  if (!picture) return false;
  WaitCursor wait(_host);
  // The filter works on a copy, so a script that fails (after the dynamic
  // range has been expanded) leaves the shown picture as it was.
  Picture work(*picture);
  GenerationProgressContext context{&_host, this};
  if (!RunReportingErrors(_host, [&] { return RunFilter(work, script, &context); })) return false;
  _layers[0].ReplacePicture(std::move(work));
  // The filtered texture is not on disk: it is not lost without a prompt.
  SetModifiedFlag(true);
  _host.SelectSourceFormat(_layers[0].GetSourceFormat());
  ShowNewLayers(ViewerHost::ViewUpdate::TopLevel);
  return true;
}
