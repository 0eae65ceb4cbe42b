#include "fakeObject.h"
#include <set>

namespace
{
// Entries of an empty database that record their creation and deletion, so
// that a second delete of the same entry is seen.
struct EntryLedger
{
  std::set<const void *> live;
  int created = 0, deleted = 0, doubleDeleted = 0;
};

class CountedEntry : public ClassEntry
{
  EntryLedger &_ledger;

public:
  explicit CountedEntry(EntryLedger &ledger) : _ledger(ledger)
  {
    ++_ledger.created;
    _ledger.live.insert(this);
  }
  ~CountedEntry() override
  {
    if (_ledger.live.erase(this)) ++_ledger.deleted;
    else ++_ledger.doubleDeleted;
  }
  ClassEntry *AddClass(const RStringB &, bool) override { return new CountedEntry(_ledger); }
  ClassEntry *AddArray(const RStringB &) override { return new CountedEntry(_ledger); }
  ClassEntry *FindEntry(const char *) override { return new CountedEntry(_ledger); }
  ClassEntry *GetEntry(int) override { return new CountedEntry(_ledger); }
  int GetEntryCount() const override { return 2; }
  int GetInt() const override { return 2; }
  RStringB GetValue() const override { return RStringB("circle"); }
};
} // namespace

// Sub-archives closed while saving and loading, failing items and the root
// archives: every entry is deleted exactly once.
TEST(ArchiveOwnership, EveryEntryIsDeletedOnce)
{
  EntryLedger ledger;
  {
    FakeObject o;
    o.parts.Resize(2);
    o.tags.Add(RStringB("t"));
    o.shape = new FakeShape;
    o.shapes.Add(Ref<FakeShape>(new FakeShape));
    ParamArchiveSaveEntry ar(new CountedEntry(ledger), 2, nullptr);
    EXPECT_EQ(o.Serialize(ar), 0);
  }
  {
    ArchiveLog log; // the counted database answers odd values; failures are fine
    FakeObject o;
    ParamArchiveLoadEntry ar(new CountedEntry(ledger), nullptr);
    o.Serialize(ar);
    FakePart part;
    ar.Serialize("p", part, 0);
    ar.SerializeArrayItem(new CountedEntry(ledger), part, 0);
    ar.SerializeArrayItem(new CountedEntry(ledger), part, 99); // below the version
  }
  EXPECT_GT(ledger.created, 10);
  EXPECT_EQ(ledger.doubleDeleted, 0);
  EXPECT_EQ(ledger.deleted, ledger.created);
  EXPECT_TRUE(ledger.live.empty());
}

TEST(ArchiveOwnership, ReopeningASubArchiveFreesItsPreviousEntry)
{
  EntryLedger ledger;
  {
    ParamArchiveLoadEntry ar(new CountedEntry(ledger), nullptr);
    ParamArchive sub;
    EXPECT_TRUE(ar.OpenSubArchive("a", sub));
    EXPECT_TRUE(ar.OpenSubArchive("b", sub));
    EXPECT_EQ(static_cast<int>(ledger.live.size()), 2);
    ar.CloseSubArchive(sub);
  }
  EXPECT_EQ(ledger.doubleDeleted, 0);
  EXPECT_TRUE(ledger.live.empty());
}
