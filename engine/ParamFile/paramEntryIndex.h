#pragma once
#include "essentials/Containers/array.h"
#include "essentials/Strings/rStringBank.h"

// Name-to-position map of a large class.
class IParamEntryIndex
{
public:
  virtual ~IParamEntryIndex() = default;
  virtual int Find(const char *name) const = 0;
  virtual bool Remove(const char *name) = 0;
  virtual void Add(const RStringB &name, int position) = 0;
};

// Hash map ignoring ASCII case, with the buckets and growth of the string
// bank: 15 buckets at start and whenever it becomes empty, at most 16 names
// per bucket on average before growing to 31, 63, 127, ... buckets.
class ParamEntryIndex : public IParamEntryIndex
{
  struct Slot
  {
    RStringB name;
    int position;
  };
  using Bucket = AutoArray<Slot>;

  Bucket *_table = nullptr;
  int _bucketCount = 15;
  int _stored = 0;

  // The bucket of a name among buckets, by NameHashNoCase.
  static int BucketOf(const char *name, int buckets);
  static void AddToBucket(Bucket &bucket, Slot slot);
  void Rehash(int buckets);
  void Reset();

public:
  ParamEntryIndex() = default;
  ParamEntryIndex(const ParamEntryIndex &) = delete;
  ParamEntryIndex &operator=(const ParamEntryIndex &) = delete;
  ~ParamEntryIndex() override { Reset(); }

  int Find(const char *name) const override;
  bool Remove(const char *name) override;
  void Add(const RStringB &name, int position) override;
  // Back to 15 buckets, then room for count names.
  void Init(int count);
  // Cuts every bucket's storage to its size.
  void Compact();
  int BucketCount() const { return _bucketCount; }
  int Stored() const { return _stored; }
};
