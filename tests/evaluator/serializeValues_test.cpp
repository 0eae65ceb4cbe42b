/*
 * Saves script values into an archive and loads them back, to check that type, text and content
 * survive. The fixture supplies the script state, the entry tree in file, and SaveValue and
 * LoadValue, which work on that same tree and return 0 on success. A test therefore saves first,
 * may then read or alter the entries by path, such as v.data.type, and loads into another value.
 * Loading has two passes: the first builds objects, the second compares the entries with objects
 * that already exist. The later tests run the serializers of variable tables and source positions
 * directly on the tree's root.
 */
#include "engine/Evaluator/gameDataHelpers.h"
#include "tests/evaluator/archiveFixture.h"
#include "tests/support/testSupport.h"

namespace
{
using ValueArchive = ArchiveTest;

// A value class that does not say how to save itself, as the picture and
// colour values of the texture tools.
class UnsavableData : public GameData
{
public:
  const GameType &GetType() const override { return GameNothing; }
  GameData *Clone() const override { return nullptr; }
  // Both texts are the same word, so the message that ValueWithoutSavedFormIsRefused looks for
  // fits whichever of the two it is built from.
  RString GetText() const override { return "picture"; }
  const char *GetTypeName() const override { return "picture"; }
};
} // namespace

TEST_F(ValueArchive, EachValueKindComesBack)
{
  struct Case
  {
    const char *text; // evaluated to make the value
    const char *type; // the type text after loading
    // What GetText gives, which need not be valid source: the string holding quote "x" is shown in
    // outer quotes with its inner quotes left single.
    const char *shown;
  };
  // In the last row a closing brace stands within a string, where it must not end the inner block,
  // and a #line directive inside that block is dropped along with its own newline, while the
  // newline before it stays.
  const Case cases[] = {
    {"1.5", "SCALAR", "1.5"},
    {"-0.25", "SCALAR", "-0.25"},
    {"true", "BOOL", "true"},
    {"\"quote \"\"x\"\"\"", "STRING", "\"quote \"x\"\""},
    {"[]", "ARRAY", "[]"},
    {"[1,[2,\"a\",[true]],[]]", "ARRAY", "[1,[2,\"a\",[true]],[]]"},
    {"{x = 1 + 2}", "CODE", "{x = 1 + 2}"},
    // Blocks within a block, whose texts are part of the enclosing one.
    {"call {1; {y = 2}}", "CODE", "{y = 2}"},
    {"call {1;\n#line 3 \"f\"\n{y = \"}\"\n#line 4 \"g\"\n}}", "CODE", "{y = \"}\"\n}"},
  };
  for (const Case &c : cases)
  {
    GameValue saved = state.Evaluate(c.text);
    ASSERT_EQ(state.GetLastError(), EvalOK) << c.text;
    ASSERT_EQ(SaveValue(saved), 0) << c.text;
    GameValue loaded;
    ASSERT_EQ(LoadValue(loaded), 0) << c.text;
    ASSERT_FALSE(loaded.IsEmpty()) << c.text;
    EXPECT_EQ(state.GetTypeNameText(loaded.GetType()), c.type) << c.text;
    EXPECT_EQ(std::string(loaded.GetText().Data()), c.shown) << c.text;
    // A fresh object, not the saved one.
    EXPECT_NE(loaded.GetData(), saved.GetData()) << c.text;
  }
}

TEST_F(ValueArchive, EmptyValueIsSavedAsNothingAndComesBackEmpty)
{
  GameValue empty;
  ASSERT_EQ(SaveValue(empty), 0);
  ParamEntry *type = file.At("v.data.type");
  ASSERT_NE(type, nullptr);
  // The type is saved as an array of type names, here with one element.
  ASSERT_EQ(type->GetSize(), 1);
  EXPECT_STREQ((*type)[0].GetValue().Data(), "NOTHING");
  // Starts with a number, so that a load that clears its target can be told from one that leaves
  // it untouched.
  GameValue loaded = 1.0f;
  ASSERT_EQ(LoadValue(loaded), 0);
  EXPECT_TRUE(loaded.IsEmpty());
}

TEST_F(ValueArchive, NilKeepsItsType)
{
  // A nil is not an empty value: it carries a type, here SCALAR, and is saved with a flag beside
  // that type.
  GameValue nil(new GameDataNil(GameScalar));
  ASSERT_EQ(SaveValue(nil), 0);
  EXPECT_EQ(file.At("v.data.nil")->GetInt(), 1);
  GameValue loaded;
  ASSERT_EQ(LoadValue(loaded), 0);
  ASSERT_TRUE(loaded.IsNil());
  EXPECT_TRUE(loaded.GetType() == GameScalar);
}

TEST_F(ValueArchive, CodeIsCompiledAgainAndRuns)
{
  GameValue saved = state.Evaluate("{a = 20; a + 1}");
  ASSERT_EQ(SaveValue(saved), 0);
  GameValue loaded;
  ASSERT_EQ(LoadValue(loaded), 0);
  // The cast is unchecked, so it relies on the load having given code.
  auto *code = static_cast<GameDataCode *>(loaded.GetData());
  ASSERT_TRUE(code->IsCompiled());
  EXPECT_FALSE(code->GetCode().IsEmpty());
  // Running the loaded block shows that its compiled form works, not just that it exists: a is 20,
  // and a + 1 gives 21.
  EXPECT_EQ(state.EvaluateCode(*code).GetScalar(), 21.0f);
}

TEST_F(ValueArchive, NamespaceIsSavedByName)
{
  GameDataNamespace space(&state, "saved");
  GameValue saved(&space);
  ASSERT_EQ(SaveValue(saved), 0);
  EXPECT_STREQ(file.At("v.data.name")->GetValue().Data(), "saved");
  GameValue loaded;
  ASSERT_EQ(LoadValue(loaded), 0);
  // The name leads back to the live namespace object itself, where the values in
  // EachValueKindComesBack must get a fresh one.
  EXPECT_EQ(loaded.GetData(), &space);

  // A name the engine does not know gives no data.
  file.At("v.data")->Add("name", RStringB("elsewhere"));
  // An unknown name is no error: the load still returns 0, and the namespace that loaded held
  // before must be gone.
  ASSERT_EQ(LoadValue(loaded), 0);
  EXPECT_TRUE(loaded.IsEmpty());
}

TEST_F(ValueArchive, HelperValuesKeepTheirContent)
{
  auto *sw = new GameDataSwitch(GameValue(3.0f));
  sw->_state = GameDataSwitch::CodeTaken;
  sw->_matchedCode = state.Evaluate("{30}");
  GameValue saved(sw);
  ASSERT_EQ(SaveValue(saved), 0);
  GameValue loaded;
  ASSERT_EQ(LoadValue(loaded), 0);
  // The cast gives null if another class came back, so the check after it has to stop the test
  // before a member is read.
  auto *back = dynamic_cast<GameDataSwitch *>(loaded.GetData());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->_state, GameDataSwitch::CodeTaken);
  EXPECT_EQ(back->_switchValue.GetScalar(), 3.0f);
  EXPECT_TRUE(back->_matchedCode.GetType() == GameCode);
  // _defaultCode was not set above, so it has to come back as an empty value.
  EXPECT_TRUE(back->_defaultCode.IsEmpty());

  auto *forData = new GameDataForClass;
  forData->_varName = "_i";
  // The three numbers set below differ from one another, so a mix-up of the saved entries would
  // show. _initCode stays unset to cover an absent block.
  forData->_from = 2;
  forData->_to = 7.5f;
  forData->_step = -1;
  forData->_conditionCode = GameValue(new GameDataCode("i < 3"));
  saved = GameValue(forData);
  ASSERT_EQ(SaveValue(saved), 0);
  // loaded still holds the switch at this point, which the load has to replace.
  ASSERT_EQ(LoadValue(loaded), 0);
  auto *forBack = dynamic_cast<GameDataForClass *>(loaded.GetData());
  ASSERT_NE(forBack, nullptr);
  EXPECT_STREQ(forBack->_varName.Data(), "_i");
  EXPECT_EQ(forBack->_from, 2.0f);
  EXPECT_EQ(forBack->_to, 7.5f);
  EXPECT_EQ(forBack->_step, -1.0f);
  EXPECT_STREQ(forBack->_conditionCode.GetString().Data(), "i < 3");
  EXPECT_TRUE(forBack->_initCode.IsEmpty());

  saved = GameValue(new GameDataException(state.Evaluate("{throw 1}")));
  ASSERT_EQ(SaveValue(saved), 0);
  ASSERT_EQ(LoadValue(loaded), 0);
  auto *exBack = dynamic_cast<GameDataException *>(loaded.GetData());
  ASSERT_NE(exBack, nullptr);
  // Code made from {throw 1} gives its source without the braces through GetString.
  EXPECT_STREQ(exBack->_tryCode.GetString().Data(), "throw 1");
}

TEST_F(ValueArchive, ValueWithoutSavedFormIsRefused)
{
  LogCapture log;
  GameValue items = state.Evaluate("[1]");
  // GetArray refers to the array inside items, so this adds the element in place, next to the
  // number, which can be saved.
  items.GetData()->GetArray().Add(GameValue(new UnsavableData));
  // The failure of one element has to come out as the result of the whole save.
  EXPECT_EQ(SaveValue(items), ParamArchive::StructureCode());
  EXPECT_NE(log.Text().find("Values of type picture cannot be saved"), std::string::npos);
}

TEST_F(ValueArchive, ArrayHoldingItselfIsRefused)
{
  LogCapture log;
  GameValue items = state.Evaluate("[1]");
  // The new element refers to the array that holds it, so a save that simply followed the elements
  // would never end.
  items.GetData()->GetArray().Add(items);
  EXPECT_EQ(SaveValue(items), ParamArchive::StructureCode());
  items.GetData()->GetArray().Clear(); // break the cycle
}

TEST_F(ValueArchive, TypeDifferingFromTheObjectFailsTheSecondPass)
{
  GameValue saved = 4.0f;
  ASSERT_EQ(SaveValue(saved), 0);
  GameValue loaded;
  ASSERT_EQ(LoadValue(loaded), 0);
  ParamEntry *type = file.At("v.data.type");
  // AddValue appends, so without Clear the list would name both SCALAR and STRING.
  type->Clear();
  type->AddValue(RStringB("STRING"));
  LogCapture log;
  // The second argument is the pass. Pass 2 compares the saved type with the object that pass 1
  // left in loaded, so the edited STRING meets a number.
  EXPECT_EQ(LoadValue(loaded, 2), 3);
  EXPECT_NE(log.Text().find("Value type not matching"), std::string::npos);
}

TEST_F(ValueArchive, VariableTableRoundTripAndSecondPass)
{
  GameVarSpace space;
  space.VarSet("_a", GameValue(1.0f), false);
  space.VarSet("_b", state.Evaluate("[\"x\"]"), true);
  // A variable may exist with an empty value; the checks on _c below keep that apart from a
  // missing variable.
  space.VarSet("_c", GameValue(), false);
  {
    // The inner block ends the archive object's life before the entries are read.
    ParamArchiveSaveEntry ar(file.Root(), 1, &state);
    ASSERT_EQ(SerializeVarSpace(ar, space), 0);
  }
  EXPECT_EQ(file.At("Variables.items")->GetInt(), 3);
  // slots is saved besides the item count: three variables sit in a table of 15 slots.
  EXPECT_EQ(file.At("Variables.slots")->GetInt(), 15);

  GameVarSpace loaded;
  {
    ParamArchiveLoadEntry ar(file.Root(), &state);
    ASSERT_EQ(SerializeVarSpace(ar, loaded), 0);
  }
  EXPECT_EQ(loaded._vars.Count(), 3);
  const GameVariable *b = loaded._vars.Find("_b");
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->_readOnly);
  EXPECT_STREQ(b->_value.GetText().Data(), "[\"x\"]");
  ASSERT_NE(loaded._vars.Find("_c"), nullptr);
  EXPECT_TRUE(loaded._vars.Find("_c")->_value.IsEmpty());
  EXPECT_FALSE(loaded._vars.Find("_a")->_readOnly);

  // Pass 2 walks the same table; a table of another size fails with 3.
  {
    ParamArchiveLoadEntry ar(file.Root(), &state);
    ar.SetPass(2);
    EXPECT_EQ(SerializeVarSpace(ar, loaded), 0);
  }
  // The table now has four variables against three saved ones, which the message gives as 3!=4,
  // saved count first.
  loaded._vars.Add(GameVariable("_d", GameValue(2.0f), false));
  LogCapture log;
  {
    ParamArchiveLoadEntry ar(file.Root(), &state);
    ar.SetPass(2);
    EXPECT_EQ(SerializeVarSpace(ar, loaded), 3);
  }
  EXPECT_NE(log.Text().find("Item count not matching: 3!=4"), std::string::npos);
}

TEST_F(ValueArchive, HostileCountsAndIndicesFailCleanly)
{
  struct Case
  {
    const char *what;
    const char *text;
  };
  // The counts claim more than the entries hold, or are negative. For "missing item class" there
  // are two classes for items = 2, but the second is ItemX where Item1 is expected, so counting
  // the classes would not reveal it. The last row puts the false count one level down, in the
  // value array of a variable.
  const Case cases[] = {
    {"huge slots", "class Variables { items = 1; slots = 2147483647; class Item0 { name = \"_a\"; readOnly = 0; }; };"},
    {"negative slots", "class Variables { items = 0; slots = -1; };"},
    {"items beyond the entries", "class Variables { items = 2147483647; slots = 15; };"},
    {"negative items", "class Variables { items = -5; };"},
    {"missing item class", "class Variables { items = 2; slots = 15; class Item0 { name = \"_a\"; }; "
                           "class ItemX { name = \"_b\"; }; };"},
    {"items of a value array", "class Variables { items = 1; slots = 15; class Item0 { name = \"_a\"; "
                               "class data { type[] = {\"ARRAY\"}; class value { items = 1000000; }; }; }; };"},
  };
  for (const Case &c : cases)
  {
    // Without this check a text that fails to parse could pass for a load that was refused.
    ASSERT_TRUE(file.ParseText(c.text)) << c.what;
    // The state's keys need archive version 1.
    file.Add("version", 1);
    // A new table per case keeps whatever one failed load may have left from reaching the next.
    GameVarSpace loaded;
    ParamArchiveLoadEntry ar(file.Root(), &state);
    int result = SerializeVarSpace(ar, loaded);
    EXPECT_NE(result, 0) << c.what;
  }
}

TEST_F(ValueArchive, SourcePositionOutsideItsContentIsRefused)
{
  SourceDocPos pos;
  pos._content = "abc";
  pos._pos = 2;
  pos._sourceLine = 4;
  pos._sourceFile = "f.sqs";
  {
    ParamArchiveSaveEntry ar(file.Root(), 1, &state);
    ASSERT_EQ(pos.Serialize(ar), 0);
  }
  SourceDocPos back;
  {
    ParamArchiveLoadEntry ar(file.Root(), &state);
    ASSERT_EQ(back.Serialize(ar), 0);
  }
  EXPECT_EQ(back._pos, 2);
  EXPECT_EQ(back._sourceLine, 4);
  EXPECT_STREQ(back._sourceFile.Data(), "f.sqs");
  EXPECT_STREQ(back._content.Data(), "abc");
  // The content has length 3, so position 3 is its end; -1 and 4 are the nearest values outside 0
  // to 3.
  for (int bad : {-1, 4})
  {
    // Replaces the saved pos, which sits at the root because the position was serialized there
    // without a class of its own.
    file.Add("pos", bad);
    ParamArchiveLoadEntry ar(file.Root(), &state);
    EXPECT_EQ(back.Serialize(ar), ParamArchive::StructureCode()) << bad;
  }
}

TEST_F(ValueArchive, CodeOfABlockWithinABlockComesBackCompiled)
{
  // The inner block is the last value of the outer one despite the semicolon after it, so call
  // returns it as code.
  GameValue saved = state.Evaluate("call {1; {2 + 3}; }");
  ASSERT_EQ(state.GetLastError(), EvalOK);
  ASSERT_EQ(SaveValue(saved), 0);
  GameValue loaded;
  ASSERT_EQ(LoadValue(loaded), 0);
  ASSERT_EQ(loaded.GetType(), GameCode);
  auto *code = static_cast<GameDataCode *>(loaded.GetData());
  EXPECT_TRUE(code->IsCompiled());
  EXPECT_STREQ(code->GetSource().Data(), "2 + 3");
  EXPECT_EQ(static_cast<float>(state.EvaluateCode(*code)), 5.0f);
  EXPECT_EQ(state.GetLastError(), EvalOK);
}
