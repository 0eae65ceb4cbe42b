#pragma once
#include "engine/QStream/qistream.h"
#include "engine/QStream/qostream.h"
#include "essentials/Strings/rStringBank.h"

// Wraps one input or one output stream for a binary read or write: keeps
// the error and the format version, a context pointer of the user, and the
// operations that need both directions. Plain values go straight to the
// wrapped stream, little-endian. Owns neither stream.
class SerializeBin
{
  QIStream *_in = nullptr;
  QOStream *_out = nullptr;
  LSError _error = LSNoError;
  void *_context = nullptr;
  int _version = -1;

public:
  explicit SerializeBin(QIStream *in) : _in(in) {}
  explicit SerializeBin(QOStream *out) : _out(out) {}

  bool IsLoading() const { return _in != nullptr; }
  bool IsSaving() const { return _out != nullptr; }
  QIStream *GetLoadStream() const { return _in; }
  QOStream *GetSaveStream() const { return _out; }
  LSError GetError() const { return _error; }
  void SetError(LSError err) { _error = err; }
  void *GetContext() const { return _context; }
  void SetContext(void *context) { _context = context; }
  // The value of the last signature read or written, -1 before.
  int GetVersion() const { return _version; }

  int TellG();
  int TellP();
  void SeekG(int position);
  void SeekP(int position);
  // Writes the placeholder FF FF FF FF; answers its position.
  int ReserveOffset();
  // Stores the current write position over the placeholder at position.
  void PatchOffset(int position);
  // Reading: true when min <= the signature read <= max. Writing: writes max.
  bool SerializeSignature(int min, int max);
  // A NUL-terminated text, read into an interned name or written.
  void SerializeString(RStringB &text);
};
