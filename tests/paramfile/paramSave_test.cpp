/*
 * Builds config trees in memory, writes them as text and checks the result in two ways: against
 * exact expected text for single entries and small files, and by parsing random trees back and
 * comparing dumps. Numbers, strings and names need special care, because text that reads back as
 * another type, or not at all, would change the tree. SaveToText returns a string for the layout
 * checks; Save writes a file, but only after the whole tree has passed a check.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <random>
#include "engine/ParamFile/paramSave.h"
#include "essentials/Strings/numberScan.h"
#include "paramTextTestUtil.h"

namespace
{
// Sets parent and base before the owner gets the class. The returned pointer is for use while the
// owner holds the class; the tests do not delete it.
ParamClass *AddClassTo(ParamClass &owner, const char *name, ParamClass *base = nullptr)
{
  auto *cls = new ParamClass(RStringB(name));
  cls->SetParent(&owner);
  if (base) cls->SetBase(base);
  owner.AddEntry(cls, false);
  return cls;
}

template <class T>
T *AddTo(ParamClass &owner, T *entry)
{
  owner.AddEntry(entry, false);
  return entry;
}

std::string ReadText(const std::string &path)
{
  std::vector<unsigned char> bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}
} // namespace

// The layout of a whole file with CR LF line ends.
TEST(ParamSave, FileLayout)
{
  TempDir dir;
  ParamClass base(RStringB("A")); // from elsewhere: "a" and "A" are one name
  ParamFile file;
  file.Add(RStringB("a"), 1);
  ParamClass *b = AddClassTo(file, "B", &base);
  b->Add(RStringB("f"), 0.5f);
  ASSERT_EQ(file.Save(dir.File("out.cpp").c_str()), LSNoError);
  EXPECT_EQ(ReadText(dir.File("out.cpp")), "a=1;\r\nclass B: A\r\n{\r\n\tf=0.5;\r\n};\r\n");
  // Drops B while the stack object it derives from still lives.
  file.Clear();
}

namespace
{
// make is a function, not a ready entry, so each entry is built when its case runs and the static
// table owns nothing. indent counts the tabs before the entry.
struct EntryCase
{
  const char *what;
  ParamEntry *(*make)();
  int indent;
  const char *text;
};

ParamArray *ArrayOf(std::initializer_list<IParamArrayValue *> items)
{
  auto *array = new ParamArray(RStringB("a"));
  for (IParamArrayValue *item : items) array->AppendItem(item);
  return array;
}

// The float cases keep type and value: 2 is written as 2.0 so that it does not read back as an
// integer, -0.0 keeps its sign, and infinity becomes 1e39, which lies above the largest float
// (about 3.4e38) and so reads back as infinity.
const EntryCase EntryCases[] = {
  {"int", [] () -> ParamEntry * { return new ParamValueInt(RStringB("x"), -12); }, 0, "x=-12;\n"},
  {"float 2 stays a float", [] () -> ParamEntry * { return new ParamValueFloat(RStringB("x"), 2.0f); }, 0,
   "x=2.0;\n"},
  {"small float", [] () -> ParamEntry * { return new ParamValueFloat(RStringB("x"), 1e-9f); }, 0, "x=1e-09;\n"},
  {"float 0.1", [] () -> ParamEntry * { return new ParamValueFloat(RStringB("x"), 0.1f); }, 0, "x=0.1;\n"},
  {"negative zero", [] () -> ParamEntry * { return new ParamValueFloat(RStringB("x"), -0.0f); }, 0, "x=-0.0;\n"},
  {"infinity", [] () -> ParamEntry * { return new ParamValueFloat(RStringB("x"), INFINITY); }, 0, "x=1e39;\n"},
  {"string 5 is quoted", [] () -> ParamEntry * { return new ParamValueString(RStringB("x"), RString("5")); }, 0,
   "x=\"5\";\n"},
  {"quotes doubled", [] () -> ParamEntry * { return new ParamValueString(RStringB("x"), RString("a\"b")); }, 0,
   "x=\"a\"\"b\";\n"},
  {"line feed continues, carriage return lost",
   [] () -> ParamEntry * { return new ParamValueString(RStringB("x"), RString("a\r\nb")); }, 0,
   "x=\"a\" \\n \"b\";\n"},
  {"expression", [] () -> ParamEntry * { return new ParamValueExpression(RStringB("x"), RString("1+2")); }, 2,
   "\t\tx=@\"1+2\";\n"},
  {"declaration", [] () -> ParamEntry * { return new ParamClassDecl(RStringB("D")); }, 1, "\tclass D;\n"},
  {"deletion", [] () -> ParamEntry * { return new ParamClassDelete(RStringB("D")); }, 0, "delete D;\n"},
  {"empty array", [] () -> ParamEntry * { return ArrayOf({}); }, 0, "a[]={};\n"},
  {"numbers on one line",
   [] () -> ParamEntry * {
     // The string "3" looks like a number, so the array stays on one line, but the quotes keep it
     // a string.
     return ArrayOf({new ParamArrayValueInt(1), new ParamArrayValueFloat(2.5f), new ParamArrayValueString(RString("3"))});
   },
   1, "\ta[]={1,2.5,\"3\"};\n"},
  {"a string puts every item on a line",
   [] () -> ParamEntry * { return ArrayOf({new ParamArrayValueInt(1), new ParamArrayValueString(RString("x"))}); }, 1,
   "\ta[]=\n\t{\n\t\t1,\n\t\t\"x\"\n\t};\n"},
  {"a nested array too",
   [] () -> ParamEntry * {
     // The nested array starts on a line of its own, after a line that holds just the tab of its
     // item.
     auto *nested = new ParamArrayValueArray;
     nested->AppendValue(3);
     nested->AppendValue(RStringB("y"));
     return ArrayOf({new ParamArrayValueInt(1), nested});
   },
   0, "a[]=\n{\n\t1,\n\t\n\t{\n\t\t3,\n\t\t\"y\"\n\t}\n};\n"},
  {"expression item of a number text",
   [] () -> ParamEntry * { return ArrayOf({new ParamArrayValueExpression(RString("7"))}); }, 0, "a[]={@\"7\"};\n"},
  {"expression item of other text",
   [] () -> ParamEntry * { return ArrayOf({new ParamArrayValueExpression(RString("7+1"))}); }, 0,
   "a[]=\n{\n\t@\"7+1\"\n};\n"},
};
} // namespace

TEST(ParamSave, EntryTable)
{
  for (const EntryCase &c : EntryCases)
  {
    // These entries have no owner class, so the unique_ptr deletes each one after its case.
    std::unique_ptr<ParamEntry> entry(c.make());
    EXPECT_EQ(SaveToText(*entry, c.indent), c.text) << c.what;
  }
}

TEST(ParamSave, ClassWithMembersAndBase)
{
  ParamFile file;
  ParamClass *base = AddClassTo(file, "Base");
  ParamClass *cls = AddClassTo(file, "C", base);
  cls->Add(RStringB("v"), RStringB("t"));
  AddClassTo(*cls, "Inner");
  EXPECT_EQ(SaveToText(*cls, 1), "\tclass C: Base\n\t{\n\t\tv=\"t\";\n\t\tclass Inner\n\t\t{\n\t\t};\n\t};\n");
  file.Clear();
}

// Every float's text reads back as the same bits, and as a float.
TEST(ParamSave, FloatTextReadsBackExactly)
{
  std::mt19937 random(7);
  // Holds the edges of the format: both zeros, the smallest denormal (1e-45), the smallest normal
  // and the largest float. 16777217 is 2^24 + 1, which a float cannot hold, so it is stored as
  // 16777216.
  std::vector<float> values = {0.0f, -0.0f, 1.0f, 0.1f, 1e-45f, -1e-45f, 1.17549435e-38f, 3.40282347e38f,
                               -3.40282347e38f, 16777216.0f, 16777217.0f, 123456789.0f, 1e10f, INFINITY, -INFINITY};
  for (int i = 0; i < 200000; ++i)
  {
    uint32_t bits = random();
    float f;
    memcpy(&f, &bits, sizeof f);
    // Random bits reach all exponents. NaN is left out because it is written as 0.0 and cannot
    // read back as itself.
    if (!std::isnan(f)) values.push_back(f);
  }
  for (float f : values)
  {
    RString text = ParamFloatText(f);
    bool isInt, isFloat;
    // Called for the flag alone: a text such as "1000" would come back as an integer entry, hence
    // "1000.0".
    ScanInt(text, isInt);
    float back = ScanFloat(text, isFloat);
    ASSERT_FALSE(isInt) << text.Data();
    ASSERT_TRUE(isFloat) << text.Data();
    // Compares bits, since == would accept 0.0 for -0.0.
    ASSERT_EQ(memcmp(&back, &f, sizeof f), 0) << text.Data();
    ASSERT_LE(strlen(text), 25u) << text.Data();
  }
  EXPECT_STREQ(ParamFloatText(0.5f), "0.5");
  EXPECT_STREQ(ParamFloatText(1000.0f), "1000.0");
  EXPECT_STREQ(ParamFloatText(NAN), "0.0");
}

// Names that would not read back are refused, entry by entry and before a
// whole file is written.
TEST(ParamSave, UnwritableNamesAreRefused)
{
  struct NameCase
  {
    const char *name;
    bool isClass;
    bool writable;
  };
  // The rule is looser than for an identifier in C: an empty name and a leading digit pass.
  // "class" is refused for a value, whose name comes first in its line, but allowed for a class,
  // whose name follows the keyword. Keywords match by exact case, so "Class" passes.
  const NameCase cases[] = {
    {"abc_9", false, true}, {"", false, true},        {"9x", true, true},       {"a b", false, false},
    {"a.b", true, false},   {"class", false, false},  {"class", true, true},    {"delete", false, false},
    {"enum", false, false}, {"__EXEC", false, false}, {"Class", false, true},   {"x\xe9", false, false},
  };
  for (const NameCase &c : cases) EXPECT_EQ(ParamNameWritable(c.name, c.isClass), c.writable) << c.name;

  TempDir dir;
  std::string path = dir.File("cfg.cpp");
  // The old content shows later whether a refused Save touched the file.
  ASSERT_TRUE(WriteFileText(path, "old"));
  ParamFile file;
  file.Add(RStringB("good"), 1);
  file.Add(RStringB("bad name"), 2);
  ParamClass *cls = AddClassTo(file, "C");
  AddTo(*cls, new ParamValueFloat(RStringB("nan"), NAN));
  KindLog log;
  // Writing to a string skips the entry with the bad name and logs it, but turns NaN into 0.0
  // without a message.
  EXPECT_EQ(SaveToText(file), "good=1;\nclass C\n{\n\tnan=0.0;\n};\n");
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "E:Config: '.bad name' cannot be written - the name is not an identifier");
  log.lines.clear();
  // Save is stricter: it reports both bad entries, NaN included, and returns before the existing
  // file is changed.
  EXPECT_EQ(file.Save(path.c_str()), LSBadStructure);
  EXPECT_EQ(ReadText(path), "old");
  EXPECT_EQ(log.Joined(),
            "E:Config: '.bad name' cannot be written - the name is not an identifier\n"
            "E:Config: '/C.nan' cannot be written - the value is not a number\n"
            "E:Config " + path + ": not saved - the tree cannot be written as text\n");
  file.Clear();
}

TEST(ParamSave, UnwritableFileIsAnError)
{
  TempDir dir;
  ParamFile file;
  file.Add(RStringB("x"), 1);
  EXPECT_NE(file.Save(dir.File("no/such/folder/cfg.cpp").c_str()), LSNoError);
}

// --- random trees through text and back

namespace
{
// Makes trees that the writer must be able to save without loss, so it avoids NaN, carriage
// returns and repeated names.
class RandomTree
{
  std::mt19937 &_random;
  // Counts through the whole tree, not per class, so a base name can mean just one class.
  int _names = 0;

  // Gives 0 to n - 1. n must be above 0, as the remainder by zero is undefined.
  int Pick(int n) { return static_cast<int>(_random() % static_cast<unsigned>(n)); }
  RStringB NewName() { return RStringB(("n" + std::to_string(_names++)).c_str()); }

  RString Text()
  {
    // Mostly characters with a meaning to the parser or the preprocessor, plus bytes above 127. A
    // carriage return is missing on purpose of the round trip: the writer drops it. The length is
    // 0 to 7.
    static const char chars[] = "ab Z09_\"\n\t#\\{};,@=/*$\x80\xff";
    std::string text;
    int length = Pick(8);
    for (int i = 0; i < length; ++i) text += chars[Pick(sizeof chars - 1)];
    return RString(text.c_str());
  }

  float Float()
  {
    // A third of the values are eighths from -125 to 124.875, which have short texts; the rest are
    // random bit patterns.
    if (Pick(3) == 0) return static_cast<float>(Pick(2000) - 1000) / 8.0f;
    for (;;)
    {
      uint32_t bits = _random();
      float f;
      memcpy(&f, &bits, sizeof f);
      if (!std::isnan(f)) return f;
    }
  }

  IParamArrayValue *Item(int depth)
  {
    // Case 4, the nested array, can be picked only below depth 3, which ends the recursion.
    switch (Pick(depth < 3 ? 5 : 4))
    {
    case 0: return new ParamArrayValueInt(static_cast<int>(_random()));
    case 1: return new ParamArrayValueFloat(Float());
    case 2: return new ParamArrayValueString(Text());
    case 3: return new ParamArrayValueExpression(Text());
    default:
    {
      auto *nested = new ParamArrayValueArray;
      int count = Pick(4);
      for (int i = 0; i < count; ++i) nested->AppendItem(Item(depth + 1));
      return nested;
    }
    }
  }

  // Defined classes that a base lookup from cls finds by their name.
  static void Bases(ParamClass *cls, std::vector<ParamClass *> &out)
  {
    // Walks outwards through the parents, which works for a class still being filled because Fill
    // sets its parent first. IsDefined leaves out declarations and deletions.
    for (ParamClass *scope = cls; scope; scope = scope->GetParentClass())
      for (int i = 0; i < scope->EntryCountRaw(); ++i)
      {
        ParamEntry *entry = scope->EntryAt(i);
        if (entry->IsClass() && entry->IsDefined()) out.push_back(entry->GetLoadedClassInterface());
      }
  }

public:
  explicit RandomTree(std::mt19937 &random) : _random(random) {}

  void Fill(ParamClass &cls, int depth)
  {
    int count = Pick(depth == 0 ? 12 : 6);
    for (int i = 0; i < count; ++i)
    {
      RStringB name = NewName();
      // Picks 6 to 8 all reach default, so a third of the entries are classes at first. From depth
      // 4 on only 6 does: about 2.5 entries times 1/7 gives 0.36 classes per class, so the nesting
      // dies out without a fixed limit.
      switch (Pick(depth < 4 ? 9 : 7))
      {
      case 0: cls.AddEntry(new ParamValueInt(name, static_cast<int>(_random())), false); break;
      case 1: cls.AddEntry(new ParamValueFloat(name, Float()), false); break;
      case 2: cls.AddEntry(new ParamValueString(name, Text()), false); break;
      case 3: cls.AddEntry(new ParamValueExpression(name, Text()), false); break;
      case 4:
      {
        auto *array = new ParamArray(name);
        int items = Pick(5);
        for (int k = 0; k < items; ++k) array->AppendItem(Item(0));
        cls.AddEntry(array, false);
        break;
      }
      case 5:
      {
        ParamClass *entry = Pick(2) ? static_cast<ParamClass *>(new ParamClassDecl(name)) : new ParamClassDelete(name);
        entry->SetParent(&cls);
        cls.AddEntry(entry, false);
        break;
      }
      default:
      {
        auto *member = new ParamClass(name);
        member->SetParent(&cls);
        std::vector<ParamClass *> bases;
        Bases(&cls, bases);
        // The empty test must come first, since Pick(0) would divide by zero.
        if (!bases.empty() && Pick(2)) member->SetBase(bases[Pick(static_cast<int>(bases.size()))]);
        Fill(*member, depth + 1);
        // Added only after Fill, so Bases cannot offer a class to its own members, and a base
        // stands before the classes that use it in the saved text.
        cls.AddEntry(member, false);
        break;
      }
      }
    }
  }
};
} // namespace

TEST(ParamSave, RandomTreesReadBackEqual)
{
  // The fixed seed makes a failing round repeat on each run.
  std::mt19937 random(2024);
  for (int round = 0; round < 300; ++round)
  {
    ParamFile original;
    RandomTree(random).Fill(original, 0);
    std::string text = SaveToText(original, 0, round % 2 ? "\r\n" : "\n");
    ParamFile back;
    KindLog log;
    ASSERT_EQ(ParseTextInto(back, text), LSNoError) << text;
    EXPECT_EQ(log.Joined(), "") << text;
    ASSERT_EQ(DumpEntries(back), DumpEntries(original)) << text;
    // Saving the parsed tree again must give the same text, a check that does not depend on what
    // the dump shows. Even rounds use LF and odd rounds CR LF, so both line ends are read back.
    EXPECT_EQ(SaveToText(back, 0, round % 2 ? "\r\n" : "\n"), text);
    original.Clear();
    back.Clear();
  }
}
