#pragma once
#include <string>
#include "essentials/Strings/rString.h"

// What the two procedural dialogs hold and check, without their widgets.
// Scripts are kept with CR LF line ends as they are stored in files; the
// edit boxes show them with the toolkit's line ends (see EditText).

// The generator's opening script: opaque white.
constexpr const char *DefaultGeneratorScript = "r=1;\r\ng=1;\r\nb=1;\r\na=1;";
// The filter's opening script: the pixel averaged with its four neighbours,
// one texel apart.
constexpr const char *DefaultFilterScript = "c = (\r\nsrc pixel [u-du,v]+\r\nsrc pixel [u+du,v]+\r\n"
                                            "src pixel [u,v-dv]+\r\nsrc pixel [u,v+dv]+\r\nsrc pixel [u,v]\r\n)/5";

// The filter script files' prompts (61211 and 61212).
constexpr const char *FilterScriptExtension = "vandrel";
constexpr const char *FilterScriptFilter = "Filters|*.vandrel|All files|*||";

// The sizes the generator admits; a smaller one in the dialog's members
// opens as DefaultGeneratorSize.
constexpr int MinGeneratorSize = 4;
constexpr int MaxGeneratorSize = 65536;
constexpr int DefaultGeneratorSize = 128;

// The generator dialog's members.
struct ProcedTexData
{
  RString script;
  int width = 0;
  int height = 0;

  // When the dialog opens: the default script for an empty one, 128 for a
  // side below 4.
  void OnInitDialog();
};

// The filter dialog's members. The initialisation script is only shown and
// exchanged; nothing runs it.
struct ProcedFilterData
{
  RString script;
  RString initScript;
  // The script file chosen last in Load or Save as; empty before the first.
  std::string scriptFile;
  // The folder of the filtered texture; empty for an untitled one.
  std::string textureFolder;

  // Where Load and Save as start: the last script's folder, else the
  // texture's (empty: the toolkit's own choice).
  std::string PromptFolder() const;

  // When the dialog opens: the default script for an empty one.
  void OnInitDialog();
  // The whole file becomes the script; false (and the script unchanged)
  // when it cannot be opened or read fully. An empty file gives an empty
  // script.
  bool Load(const char *path);
  // The script's characters as they are (no terminator, no line-end
  // conversion); false when the file cannot be written (an existing file
  // is then left as it was).
  bool Save(const char *path) const;
};

// A size field's text as an integer MinGeneratorSize..MaxGeneratorSize;
// false with the message to show when it is not a whole number or out of
// that range.
bool ExchangeGeneratorSize(const std::string &text, int &value, std::string &message);

// A stored script as an edit box shows it: CR LF as LF.
std::string EditText(const RString &script);
// An edit box's text back into the script it showed: unchanged text keeps
// the stored script byte for byte; edited text takes CR LF line ends.
RString ScriptFromEditText(const std::string &text, const RString &stored);
