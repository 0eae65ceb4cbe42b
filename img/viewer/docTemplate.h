#pragma once
#include <string>

// The document type of the single-document program: the "\n"-separated
// fields of its document string in the platform's order.
enum DocStringIndex
{
  DocWindowTitle = 0,
  DocName = 1,
  DocFileNewName = 2,
  DocFilterName = 3,
  DocFilterExt = 4,
  DocRegFileTypeId = 5,
  DocRegFileTypeName = 6,
};

// String 128.
constexpr const char *DocumentString128 = "Texture Viewer\n\nUntitled\nTextures (*.paa,*.pac)\n.paa;.pac\n"
                                          "morwick.Document\nmorwick Document";

// How sure the template is that it opens a file.
enum DocMatchConfidence
{
  DocMatchForeign, // some other extension: opened all the same
  DocMatchNative,  // one of the document type's extensions
};

class CMySingleDocTemplate
{
public:
  // The index-th field of the document string, empty when it has fewer
  // fields; always true.
  static bool GetDocString(std::string &text, int index);
  // Never reports a document as already open, so opening the current
  // document's path loads the file again.
  static DocMatchConfidence MatchDocType(const std::string &path);
};
