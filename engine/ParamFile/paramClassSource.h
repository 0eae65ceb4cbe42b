#pragma once
#include "essentials/Containers/refCount.h"
#include "engine/ParamFile/paramEntry.h"

// Where class data can be read again (a binarized file read with streaming).
// Nothing in this system makes a source that can unload; the tree only needs
// these operations of one.
class IParamClassSource : public RefCount
{
public:
  virtual bool RequestData(int offset, int size) = 0;
  virtual void LoadClass(ParamClass *cls, const RStringB &name) = 0;
  virtual bool GetBaseName(RStringB &name, const ParamClassPlaceholder *placeholder) = 0;
  virtual ParamFile *GetFile() const = 0;
  virtual RString GetSourceId() const = 0;
  virtual RString GetOwnerName() const = 0;
  virtual RString GetDebugName() const = 0;
  virtual void SetOwnerName(const RString &name) = 0;
  virtual bool CanUnload() const = 0;
  virtual bool IsSourceFlagSet() const { return false; } // no caller
  virtual void SetContext(void *context) = 0;
};

// Wraps another source and forbids unloading (text files are never unloaded).
class ParamClassOwnerIndirectNoUnload : public IParamClassSource
{
  Ref<IParamClassSource> _inner;

public:
  explicit ParamClassOwnerIndirectNoUnload(IParamClassSource *inner) : _inner(inner) {}
  bool RequestData(int, int) override { return true; }
  void LoadClass(ParamClass *cls, const RStringB &name) override;
  bool GetBaseName(RStringB &name, const ParamClassPlaceholder *placeholder) override;
  ParamFile *GetFile() const override { return nullptr; }
  RString GetSourceId() const override;
  RString GetOwnerName() const override;
  RString GetDebugName() const override;
  void SetOwnerName(const RString &name) override;
  bool CanUnload() const override { return false; }
  void SetContext(void *) override {}
};
