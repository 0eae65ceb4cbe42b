#pragma once

// Command ids that the document handles.
enum DocumentCommandId
{
  IdFileOpen = 57601,
  IdFileSave = 57603,
  IdFileSaveAs = 57604,
  IdFileReload = 32820,
  IdFileNext = 32821,
  IdFilePrev = 32822,
  IdProceduralTexture = 32825,
  IdProceduralFilter = 32826,
};

// The document's texts. %1 is replaced by the argument.
namespace DocText
{
// 61214
constexpr const char *ErrorLoading = "Error loading file '%1'.";
// 129; %1 is the file's name without its folder.
constexpr const char *ErrorSaving = "Error while saving %1 (File used by another application?)";
// 61204, offering only the formats that load.
constexpr const char *OpenFilter = "All textures|*.tga;*.jpg;*.paa;*.pac;*.dds;*.png|"
                                   "Source files|*.tga;*.jpg;*.dds;*.png|Destination|*.tga|All files|*||";
// 61205
constexpr const char *OpenDefaultExtension = "paa";
// The save dialog: the document type and every file.
constexpr const char *SaveFilter = "Textures (*.paa,*.pac)|*.paa;*.pac|All files|*||";
// The document type's extensions; the first is added to a proposed name.
constexpr const char *FilterExtensions = ".paa;.pac";
// 61441 and 61444
constexpr const char *SaveAsTitle = "Save As";
constexpr const char *SaveCopyTitle = "Save Copy As";
constexpr const char *Untitled = "Untitled";
constexpr const char *AskToSave = "Save changes to %1?";
constexpr const char *Busy = "Busy";
constexpr const char *Ready = "Ready";
// The status bar while a file is read; %1 is its name without the folder.
constexpr const char *Loading = "Loading %1";
// The same once the reader knows how far it has come; %2 is the percentage.
constexpr const char *LoadingPercent = "Loading %1 %2%";
// The status bar while a pane is converted to the format it simulates; %1 is
// the format's name.
constexpr const char *Converting = "Converting to %1";
// The status bar while a procedural script runs.
constexpr const char *Generating = "Generating";
constexpr const char *GeneratingRows = "Generating %d of %d";
// A failed procedural script that wrote no error line of its own.
constexpr const char *ScriptFailed = "The script could not be run.";
} // namespace DocText
