#pragma once
#include <cstddef>
#include "essentials/Containers/linkBidir.h"
#include "essentials/Containers/refCount.h"

// Something that can give memory back when asked. Members of
// FreeOnDemandList unlink themselves when destroyed.
class IMemoryFreeOnDemand : public TLinkBidir<>, private NoCopy
{
public:
  // Frees about amount bytes; answers the bytes freed.
  virtual size_t Free(size_t amount) = 0;
  virtual size_t FreeAll() = 0;
  // Lower priorities are asked first.
  virtual float Priority() const = 0;
  // Bytes this object could free (for statistics).
  virtual size_t MemoryControlled() const { return 0; }
  // Marks the start of a new measuring period (for statistics).
  virtual void MemoryControlledFrame() {}
  virtual ~IMemoryFreeOnDemand() = default;
};

// Free and FreeAll over releasing one item at a time.
class MemoryFreeOnDemandHelper : public IMemoryFreeOnDemand
{
public:
  // Releases one item; answers its bytes, 0 when nothing is left.
  virtual size_t FreeOneItem() = 0;
  size_t Free(size_t amount) override;
  size_t FreeAll() override;
};

using FreeOnDemandListType = TListBidir<IMemoryFreeOnDemand>;
// Every registered object, in ascending priority.
extern FreeOnDemandListType FreeOnDemandList;

// Links object before the first member of higher priority (equal priorities
// keep the order of registration). The owner unlinks an object before
// registering it again.
void RegisterMemoryFreeOnDemand(IMemoryFreeOnDemand *object);
