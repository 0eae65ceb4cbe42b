/*
 * Makes config trees from a seed, writes and reads them as bytes in memory, and turns them into
 * text for comparison. In a round trip RandomTree fills a file, SaveBytes and ParseBytes carry it
 * over, and Dump must give the same text for both sides. BinBuilder instead puts a file together
 * byte by byte, for layouts SaveBin does not write.
 */
#pragma once
// Trees built in code, a text dump to compare them, and byte helpers for
// hand-made binarized files.
#include "engine/ParamFile/paramBinContext.h"
#include "engine/ParamFile/paramClass.h"
#include "engine/ParamFile/paramNesting.h"
#include <gtest/gtest.h>
#include "paramTestUtil.h"
#include <cstring>
#include <random>
#include <sstream>
#include <string>

// Tags each item by kind, so the int 5 gives i5 and the text gives "5" in quotes. Floats show
// their bit pattern, 1.5f as f1069547520, because == or rounded digits would hide a change such as
// -0.0f to 0.0f.
inline std::string DumpItem(const IParamArrayValue &item)
{
  if (item.IsArrayValue())
  {
    std::string s = "{";
    for (int i = 0; i < item.GetItemCount(); ++i) s += DumpItem(*item.GetItem(i)) + ",";
    return s + "}";
  }
  if (item.IsExpression()) return "@" + std::string(item.GetValueRaw().Data());
  if (item.IsFloatValue())
  {
    float v = item.GetFloat();
    unsigned bits;
    memcpy(&bits, &v, 4);
    return "f" + std::to_string(bits);
  }
  if (item.IsIntValue()) return "i" + std::to_string(item.GetInt());
  return "\"" + std::string(item.GetValueRaw().Data()) + "\"";
}

// One line per entry: kind, name and content; classes with their base's
// name and access mode, nested by indent.
inline void DumpClass(const ParamClass &cls, std::string &out, int indent = 0)
{
  std::string pad(static_cast<size_t>(indent), ' ');
  // The root's own name is in the dump, so both trees need the same root name before they are
  // compared.
  out += pad + "class " + cls.GetName().Data() + " : " + (cls.GetBaseClass() ? cls.GetBaseClass()->GetName().Data() : "") +
         " access " + std::to_string(cls.GetAccessMode()) + "\n";
  for (int i = 0; i < cls.EntryCountRaw(); ++i)
  {
    const ParamEntry *e = cls.EntryAt(i);
    // Deletions and bare declarations are handled first, so of the classes only defined ones reach
    // GetLoadedClassInterface and the recursion.
    if (e->IsDelete()) out += pad + " delete " + e->GetName().Data() + "\n";
    else if (e->IsClass() && !e->IsDefined()) out += pad + " decl " + e->GetName().Data() + "\n";
    else if (const ParamClass *member = e->GetLoadedClassInterface()) DumpClass(*member, out, indent + 1);
    else if (e->IsArray())
    {
      out += pad + " array " + e->GetName().Data() + " = {";
      for (int k = 0; k < e->GetSize(); ++k) out += DumpItem((*e)[k]) + ",";
      out += "}\n";
    }
    else
    {
      std::string kind = e->IsExpression() ? "expr" : e->IsFloatValue() ? "float" : e->IsIntValue() ? "int" : "string";
      std::string value;
      if (e->IsFloatValue())
      {
        float v = e->GetFloat();
        unsigned bits;
        memcpy(&bits, &v, 4);
        value = std::to_string(bits);
      }
      else if (e->IsIntValue()) value = std::to_string(e->GetInt());
      else value = e->GetValueRaw().Data();
      out += pad + " " + kind + " " + e->GetName().Data() + " = " + value + "\n";
    }
  }
}

inline std::string Dump(const ParamClass &cls)
{
  std::string out;
  DumpClass(cls, out);
  return out;
}

// A random tree of classes (with bases among earlier siblings), values of
// every kind, arrays with nested arrays, declarations and deletions.
class RandomTree
{
  std::mt19937 _rng;
  // Shared by all stems and depths, so names in a tree never repeat, even ignoring case: s0, then
  // f1, then C2.
  int _serial = 0;

  // Gives 0 to n - 1, and n must be above zero. Callers that index a table pass its length by
  // hand, so the two must change together.
  int Pick(int n) { return static_cast<int>(_rng() % static_cast<unsigned>(n)); }
  RStringB Name(const char *stem) { return RStringB((std::string(stem) + std::to_string(_serial++)).c_str()); }
  std::string Text()
  {
    static const char *texts[] = {"", "plain", "with \"quotes\"", "$STR_x", "\xC3\xA9t\xC3\xA9", "a\tb", "12.5"};
    return texts[Pick(7)];
  }
  float Float()
  {
    static const float floats[] = {0.0f, -0.0f, 1.5f, -3.25e7f, 1e-30f, 3.4e38f};
    return floats[Pick(6)];
  }
  int Int()
  {
    static const int ints[] = {0, 1, -1, 127, 128, 2147483647, -2147483647 - 1};
    return ints[Pick(7)];
  }
  // Exactly one of nested and array is set, and it receives the items. From depth 3 on the pick
  // leaves out kind 4, the nested array, which ends the recursion.
  void FillItems(IParamArrayValue *nested, ParamEntry *array, int depth)
  {
    int n = Pick(5);
    for (int i = 0; i < n; ++i)
    {
      int kind = Pick(depth < 3 ? 5 : 4);
      auto add = [&](auto value) { nested ? nested->AddValue(value) : array->AddValue(value); };
      switch (kind)
      {
      case 0: add(RStringB(Text().c_str())); break;
      case 1: add(Float()); break;
      case 2: add(Int()); break;
      case 3:
      {
        auto *expr = new ParamArrayValueExpression(RString("1+2"));
        if (nested) static_cast<ParamArrayValueArray *>(nested)->AppendItem(expr);
        else static_cast<ParamArray *>(array)->AppendItem(expr);
        break;
      }
      default:
        FillItems(nested ? nested->AddArrayValue() : array->AddArrayValue(), nullptr, depth + 1);
      }
    }
  }

public:
  explicit RandomTree(unsigned seed) : _rng(seed) {}

  // The root gets 5 to 10 entries, deeper classes 0 to 6. At depths 0 to 3, three picks in ten
  // make a nested class; at depth 4 Pick(7) cannot reach the default case, so nesting stops.
  void Fill(ParamClass &cls, int depth)
  {
    AutoArray<ParamClass *> classes;
    int n = depth == 0 ? 5 + Pick(6) : Pick(7);
    for (int i = 0; i < n; ++i)
    {
      switch (Pick(depth < 4 ? 10 : 7))
      {
      case 0: cls.Add(Name("s"), RStringB(Text().c_str())); break;
      case 1: cls.Add(Name("f"), Float()); break;
      case 2: cls.Add(Name("i"), Int()); break;
      case 3: cls.AddEntry(new ParamValueExpression(Name("e"), RString("2*3")), true); break;
      case 4: FillItems(nullptr, cls.AddArray(Name("a")).GetEntry(), 0); break;
      case 5: cls.AddClass(Name("D"), true, true); break;
      case 6: cls.AddEntry(new ParamClassDelete(Name("X")), true); break;
      default:
      {
        ParamClass *member = cls.AddClass(Name("C"), true);
        if (!classes.IsEmpty() && Pick(2)) member->SetBase(classes[Pick(classes.Size())]);
        Fill(*member, depth + 1);
        // Listed only after its base was chosen, so a class is never its own base and each base
        // stands earlier among its siblings.
        classes.Add(member);
      }
      }
    }
  }
};

// Bytes of a binarized file written by SaveBin.
inline std::vector<unsigned char> SaveBytes(const ParamFile &file)
{
  QOStrStream out;
  EXPECT_TRUE(file.SaveBin(out));
  return std::vector<unsigned char>(out.str(), out.str() + out.pcount());
}

inline bool ParseBytes(ParamFile &file, const std::vector<unsigned char> &bytes)
{
  QIStrStream in(bytes.data(), static_cast<int>(bytes.size()));
  return file.ParseBin(in);
}

// Hand-made files: strings as NUL-terminated texts, compact numbers.
struct BinBuilder : ByteBuilder
{
  BinBuilder &U8(unsigned v) { ByteBuilder::U8(v); return *this; }
  BinBuilder &U32(unsigned v) { ByteBuilder::U32(v); return *this; }
  BinBuilder &Z(const std::string &s) { Str(s); U8(0); return *this; }
  // Seven bits a byte, lowest first, with the top bit set while more follow: 200 gives C8 01, and
  // 0 still gives one byte.
  BinBuilder &C(unsigned v)
  {
    while (v >= 0x80) { U8((v & 0x7F) | 0x80); v >>= 7; }
    U8(v);
    return *this;
  }
  BinBuilder &F(float f)
  {
    unsigned bits;
    memcpy(&bits, &f, 4);
    U32(bits);
    return *this;
  }
  // Overwrites a u32 at position (for offsets known only later).
  void PatchU32(size_t at, unsigned v)
  {
    // Low byte first. The four bytes must already exist: callers write U32(0), keep its position
    // and patch it once the offset is known.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(v >> (8 * i));
  }
};
