// Reading and writing a whole config file in the binarized form: versions 2,
// 3, 4, 7 and 8 are read, version 8 is written.
#include "engine/ParamFile/paramBinContext.h"
#include "engine/ParamFile/paramFile.h"
#include "engine/QStream/bankStream.h"
#include "essentials/appFrame.h"

// Takes the one word that SaveBin writes; its value is not used.
void Evaluator::LoadBin(SerializeBin &f)
{
  char word[4];
  if (QIStream *in = f.GetLoadStream()) in->Read(word, 4);
}

void Evaluator::SaveBin(SerializeBin &f) { ParamBinWriteInt(f, 0); }

namespace
{
bool Failed(SerializeBin &f) { return f.GetError() != LSNoError; }

// Version 7 keeps every string in one table at a recorded position. A table
// that is missing or cut short leaves the references to fail one by one.
void ReadStringTable(SerializeBin &f, ParamFileContext &ctx, int position)
{
  QIStream &in = *f.GetLoadStream();
  if (position < 0 || position > in.GetDataSize()) return;
  // The table lies at a position of its own while the root class follows the header, so the
  // current place is kept and restored at the end.
  int back = in.TellG();
  in.SeekG(static_cast<unsigned>(position));
  unsigned char b[4];
  if (in.Read(b, 4) == 4)
  {
    long long count = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<unsigned>(b[3]) << 24);
    // Each string takes at least its NUL.
    if (count > in.rest()) count = in.rest();
    // The stored count may be any 32-bit number; capped by the bytes left, it fits an int and
    // cannot ask for a huge table.
    ctx._strings.Reserve(static_cast<int>(count));
    for (long long i = 0; i < count; ++i)
    {
      RStringB text;
      f.SerializeString(text);
      if (Failed(f)) break;
      ctx._strings.Add(text);
    }
  }
  // A cut table is not an error by itself; its missing strings are.
  f.SetError(LSNoError);
  in.SeekG(static_cast<unsigned>(back));
}
} // namespace

// The data is the signature, an optional zero word, the version, in version 7 the string table
// position, from version 7 the trailer position, then the root class body and the evaluator's
// word. An error ends the read at once and may leave the config empty or partly filled.
bool ParamFile::ParseBin(QIStream &in, IParamClassSource *source, void *a, void *b)
{
  Clear();
  ParamFileContext ctx;
  ctx._source = source;
  ctx._loadNow = true;
  ::SerializeBin f(&in);
  f.SetContext(&ctx);

  if (!ctx.CheckSignature(f)) return false;
  int version = ParamBinReadInt(f);
  // 0 followed by 8 gives version 8, the form SaveBin writes; a plain 2 is taken as it stands.
  if (!Failed(f) && version == 0) version = ParamBinReadInt(f);
  if (Failed(f)) return false;
  ctx._version = version;
  RString ownerName = source ? source->GetOwnerName() : RString("No source");
  switch (version)
  {
  case 2:
  case 3:
  case 4:
  case 7: LogMessage("Config %s uses old binary format %d - rebinarize", ownerName.Data(), version); break;
  case 8: break;
  default:
    ReportErrorAlt("Bad version %d in ParamFile %s", version, GetName().Data());
    f.SetError(LSBadStructure);
    return false;
  }

  if (version == 8) ctx._trailerOffset = ParamBinReadInt(f);
  else if (version == 7)
  {
    int tablePosition = ParamBinReadInt(f);
    ctx._trailerOffset = ParamBinReadInt(f);
    if (!Failed(f)) ReadStringTable(f, ctx, tablePosition);
  }
  if (Failed(f)) return false;

  if (source) source->SetContext(&ctx);
  // Below version 5 a string reference counts on all the text read before it, so a class body
  // could not be read again by itself later.
  if (version < 5 && source && source->CanUnload())
  {
    LogError("Config %s may not be streamed, old version %d", ownerName.Data(), version);
    ctx._source = new ParamClassOwnerIndirectNoUnload(source);
  }

  SerializeBin(f);
  // The recorded position decides where the trailer starts, not the place where the body ended; it
  // may not lie before that place.
  if (!Failed(f) && version > 5 && ParamBinCheckPosition(f, ctx._trailerOffset, in.TellG()))
    in.SeekG(static_cast<unsigned>(ctx._trailerOffset));
  if (source) source->SetContext(nullptr); // the context ends with this read
  if (Failed(f)) return false;

  SetFile(this);
  if (!GetEvaluator()) SetEvaluator(EvaluatorFunctionsHook->CreateEvaluator(a, b));
  GetEvaluator()->LoadBin(f);
  if (ctx._source && ctx._source->CanUnload()) SetSourceAndRegister(ctx._source);
  return !Failed(f);
}

bool ParamFile::ParseBin(const char *fileName, IParamClassSource *source, void *a, void *b)
{
  // Cleared before the tests, so a missing file leaves an empty config and not the old one.
  Clear();
  if (!fileName || !FileExist(fileName)) return false;
  QIFStreamB in;
  in.AutoOpen(fileName);
  if (in.fail()) return false;
  in.PreReadSequential(in.GetDataSize()); // read whole
  bool ok = ParseBin(in, source, a, b);
  _name = RStringB(fileName);
  return ok;
}

bool ParamFile::SaveBin(QOStream &out) const
{
  auto *self = const_cast<ParamFile *>(this); // placeholders are loaded on the way
  ParamFileContext ctx;
  ctx._version = ParamBinWriteVersion;
  ::SerializeBin f(&out);
  f.SetContext(&ctx);
  ctx.CheckSignature(f);
  ParamBinWriteInt(f, 0);
  f.SerializeSignature(ParamBinWriteVersion, ParamBinWriteVersion);
  // The trailer position is known only after the body is written, so a slot is kept for it here.
  int trailer = f.ReserveOffset();
  self->SerializeBin(f);
  f.PatchOffset(trailer);
  // ParseBin reads a word at the trailer, so an evaluator must exist to write it.
  if (!GetEvaluator()) self->SetEvaluator(EvaluatorFunctionsHook->CreateEvaluator(nullptr, nullptr));
  GetEvaluator()->SaveBin(f);
  return f.GetError() == LSNoError && !out.IsError();
}

bool ParamFile::SaveBin(const char *fileName) const
{
  QOFStream out(fileName);
  bool ok = SaveBin(out);
  out.Close();
  // Asked again after Close, so an error raised by closing counts too.
  return ok && !out.IsError();
}
