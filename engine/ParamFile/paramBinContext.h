#pragma once
#include "engine/ParamFile/paramClassSource.h"
#include "engine/QStream/serializeBin.h"
#include "essentials/Containers/array.h"

// The state of one binarized read or write, hung on its SerializeBin.
struct ParamFileContext
{
  AutoArray<RStringB> _strings; // string table of versions below 8
  int _version = 8;
  Ref<IParamClassSource> _source;
  bool _loadNow = true;
  int _trailerOffset = -1;
  int _depth = 0; // classes and arrays now open

  virtual ~ParamFileContext() = default;
  // Reads and requires, or writes, the signature word 0x50617200.
  virtual bool CheckSignature(SerializeBin &f);
};

// A nested class of a body and the recorded position of its own body.
struct ParamBinNestedBody
{
  class ParamClass *cls;
  int index; // in the entries of its parent
  int position;
};

constexpr unsigned ParamBinSignature = 0x50617200;
constexpr int ParamBinWriteVersion = 8;

ParamFileContext &ParamBinContext(SerializeBin &f);

// Marks the read as failed (bad structure, error 4) with a log line; only
// the first error is kept.
void ParamBinFail(SerializeBin &f, const char *why);
// Opens one more level of classes or arrays; false (and the error) past
// ParamMaxNesting. Each successful call is matched by ParamBinLeave.
bool ParamBinEnter(SerializeBin &f);
void ParamBinLeave(SerializeBin &f);

// Plain values, little-endian. A read cut short sets error 4 and gives 0.
int ParamBinReadInt(SerializeBin &f);
float ParamBinReadFloat(SerializeBin &f);
unsigned char ParamBinReadByte(SerializeBin &f);
void ParamBinWriteInt(SerializeBin &f, int value);
void ParamBinWriteFloat(SerializeBin &f, float value);
void ParamBinWriteByte(SerializeBin &f, unsigned char value);

// A compact number: 7-bit groups, least significant first, bit 7 set on
// every byte but the last. Reading allows at most 5 bytes and values up to
// 2^31 - 1; anything else is error 4 and gives 0.
int ParamBinReadCompact(SerializeBin &f);
void ParamBinWriteCompact(SerializeBin &f, unsigned value);
// An entry or item count (compact from version 4, else a u32), checked
// against the bytes left (every entry or item takes at least one).
int ParamBinSerializeCount(SerializeBin &f, int count);

// A string of the current version: plain text in version 8, a reference
// into the string table below it.
void ParamBinSerializeString(SerializeBin &f, RStringB &text);

// A position read from the file: it must lie between from and the end of
// the data, so reading never goes backwards or outside; false and error 4
// otherwise.
bool ParamBinCheckPosition(SerializeBin &f, int position, int from);
