#pragma once
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "engine/ParamArchive/paramArchive.h"
#include "engine/ParamFile/paramClassDb.h"
#include "tests/support/testSupport.h"

// A fake object that uses every member kind of the archive.

enum FakeColor
{
  FakeRed = 0,
  FakeGreen = 1,
  FakeBlue = 2,
};

inline const EnumName *GetEnumNames(FakeColor)
{
  static const EnumName names[] = {{FakeRed, "Red"}, {FakeGreen, "Green"}, {FakeBlue, "Blue"}, {-1, ""}};
  return names;
}

// Counts the pass-2 walks, so that tests see which objects a pass visited.
inline int &Pass2Visits()
{
  static int visits = 0;
  return visits;
}

struct FakePart final : SerializeClass
{
  int id = 0;
  RString label;
  int Serialize(ParamArchive &ar) override
  {
    if (ar.GetPass() == 2) ++Pass2Visits();
    ARCHIVE_CALL(ar.Serialize("id",id,0));
    ARCHIVE_CALL(ar.Serialize("label",label,0,"none"));
    return 0;
  }
};

// Shapes are built by kind: the creation function reads "kind" first.
struct FakeShape : RefCount, SerializeClass
{
  RString kind;
  float size = 0;
  int Serialize(ParamArchive &ar) override
  {
    if (ar.GetPass() == 2) ++Pass2Visits();
    ARCHIVE_CALL(ar.Serialize("kind",kind,0));
    ARCHIVE_CALL(ar.Serialize("size",size,0));
    return 0;
  }
  static FakeShape *CreateObject(ParamArchive &ar)
  {
    RString kind;
    if (ar.Serialize("kind", kind, 0) != 0) return nullptr;
    if (kind != "circle" && kind != "square") return nullptr;
    return new FakeShape;
  }
};

struct FakeObject final : SerializeClass
{
  bool flag = false;
  int count = 0;
  float scale = 0;
  RString title;
  int limit = 4096;
  bool enabled = true;
  RString mode = "auto";
  FakeColor color = FakeGreen; // default Green
  int tint = FakeRed;          // no default
  FakePart part;
  AutoArray<FakePart> parts;
  AutoArray<RStringB> tags;
  Ref<FakeShape> shape;
  AutoArray<Ref<FakeShape>> shapes;
  int newer = 7; // from version 2 on, default 7

  int Serialize(ParamArchive &ar) override
  {
    ARCHIVE_CALL(ar.Serialize("flag",flag,0));
    ARCHIVE_CALL(ar.Serialize("count",count,0));
    ARCHIVE_CALL(ar.Serialize("scale",scale,0));
    ARCHIVE_CALL(ar.Serialize("title",title,0));
    ARCHIVE_CALL(ar.Serialize("limit",limit,0,4096));
    ARCHIVE_CALL(ar.Serialize("enabled",enabled,0,true));
    ARCHIVE_CALL(ar.Serialize("mode",mode,0,"auto"));
    ARCHIVE_CALL(ar.SerializeEnum("color",color,0,FakeGreen));
    ARCHIVE_CALL(ar.SerializeEnum("tint",tint,0,GetEnumNames(FakeRed)));
    ARCHIVE_CALL(ar.Serialize("part",part,0));
    ARCHIVE_CALL(ar.Serialize("parts",parts,0));
    ARCHIVE_CALL(ar.SerializeArray("tags",tags,0));
    ARCHIVE_CALL(ar.Serialize("shape",shape,0));
    ARCHIVE_CALL(ar.Serialize("shapes",shapes,0));
    ARCHIVE_CALL(ar.Serialize("newer",newer,2,7));
    return 0;
  }
};

// A config file named cfg.cpp; cleared at the end so its links are released.
struct ArchiveFile : ParamFile
{
  ArchiveFile() { SetName(RStringB("cfg.cpp")); }
  ~ArchiveFile() override { Clear(); }
  ClassEntry *Root() { return new ParamClassEntry(ParamEntryHandle(this, this)); }
};

// Every log line while it lives.
struct ArchiveLog : LogCapture
{
  bool Has(const std::string &text) const { return Text().find(text) != std::string::npos; }
};

// Saves an object into a file at a version.
inline void SaveObject(ArchiveFile &file, SerializeClass &object, int version = 2)
{
  ParamArchiveSaveEntry ar(file.Root(), version, nullptr);
  ASSERT_EQ(object.Serialize(ar), 0);
}

// Loads an object from a file in pass 1; the result of Serialize.
inline int LoadObject(ArchiveFile &file, SerializeClass &object, int pass = 1)
{
  ParamArchiveLoadEntry ar(file.Root(), nullptr);
  ar.SetPass(pass);
  return object.Serialize(ar);
}
