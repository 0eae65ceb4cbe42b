/*
 * Defines the core value types of the script language and hands them to an engine state. Each
 * record ties a type name to a creator function that makes a fresh default value, along with the
 * texts that describe the type. The records are objects at file scope, and RegisterCoreTypes
 * passes their addresses to the state one by one in a fixed order. A type defined here reaches the
 * state only through that list.
 */
#include "engine/Evaluator/gameData.h"
#include "engine/Evaluator/gameDataCode.h"
#include "engine/Evaluator/gameDataHelpers.h"
#include "engine/Evaluator/gameSerialize.h"
#include "engine/Evaluator/gameState.h"
#include "engine/ParamArchive/paramArchive.h"

namespace
{
// The creators share one signature so that a record can hold any of them as a function pointer.
// Those here ignore the archive and return a new object in its default state, here the number 0.
GameData *CreateScalar(ParamArchive *) { return new GameDataScalar(0.0f); }
GameData *CreateBool(ParamArchive *) { return new GameDataBool(false); }
GameData *CreateArray(ParamArchive *) { return new GameDataArray(); }
GameData *CreateString(ParamArchive *) { return new GameDataString(RString()); }
GameData *CreateNothing(ParamArchive *) { return new GameDataNothing(); }
// The condition starts as false, so an if value made this way has a defined state before anything
// is loaded into it.
GameData *CreateIf(ParamArchive *) { return new GameDataIf(false); }
GameData *CreateWhile(ParamArchive *) { return new GameDataWhile(); }
GameData *CreateFor(ParamArchive *) { return new GameDataForClass(); }
GameData *CreateSwitch(ParamArchive *) { return new GameDataSwitch(); }
GameData *CreateException(ParamArchive *) { return new GameDataException(); }
GameData *CreateWith(ParamArchive *) { return new GameDataWith(); }
GameData *CreateCode(ParamArchive *) { return new GameDataCode(); }

// A constant address, set before any code runs, so the records below can use it whatever the order
// in which they are constructed.
const char *const DefaultCategory = "Default";
} // namespace

// The first six records give their third argument as a string table key beginning with @STR_; the
// helper types and CODE give a plain word instead.
EVAL_INIT_TYPES const GameTypeType GameTypeScalarRecord("SCALAR", CreateScalar, "@STR_EVAL_TYPESCALAR", "Number",
                                                        "A real number.", DefaultCategory);
EVAL_INIT_TYPES const GameTypeType GameTypeBoolRecord("BOOL", CreateBool, "@STR_EVAL_TYPEBOOL", "Boolean",
                                                      "Boolean (<f>true</f> or <f>false</f>).", DefaultCategory);
EVAL_INIT_TYPES const GameTypeType GameTypeArrayRecord("ARRAY", CreateArray, "@STR_EVAL_TYPEARRAY", "Array",
                                                       "An array of items, each may be of any type.",
                                                       DefaultCategory);
EVAL_INIT_TYPES const GameTypeType GameTypeStringRecord("STRING", CreateString, "@STR_EVAL_TYPESTRING", "String",
                                                        "An ASCII string.", DefaultCategory);
EVAL_INIT_TYPES const GameTypeType GameTypeNothingRecord("NOTHING", CreateNothing, "@STR_EVAL_TYPENOTHING",
                                                         "Nothing", "Nothing - no value.", DefaultCategory);
// The one record whose creator is not defined above: CreateNamespaceFromArchive comes from a
// header.
EVAL_INIT_TYPES const GameTypeType GameTypeNamespaceRecord("NAMESPACE", CreateNamespaceFromArchive, "@STR_EVAL_TYPENAMESPACE",
                                                           "Namespace", "Namespace - set of variables.",
                                                           DefaultCategory);
EVAL_INIT_TYPES const GameTypeType GameTypeIfRecord("IF", CreateIf, "if", "If Type",
                                                    "A helper type used in <f>if</f>..<f>then</f> constructs.",
                                                    DefaultCategory);
EVAL_INIT_TYPES const GameTypeType GameTypeWhileRecord("WHILE", CreateWhile, "while", "While Type",
                                                       "A helper type used in <f>while</f>..<f>do</f> constructs.",
                                                       DefaultCategory);
// The compiler joins the adjacent literals with nothing between them, so the space after "do" at
// the end of the first keeps it apart from "{..code..}". The angle brackets around expr are
// written as entities because these descriptions carry markup such as the f tags.
EVAL_INIT_TYPES const GameTypeType GameTypeForRecord(
  "FOR", CreateFor, "for", "for type",
  "This type handles for cycles. Usage of this type: for \"_var\" from :expr: to :expr: [step &lt;expr&gt;] do "
  "{..code..};Second usage: for [\":initPhase:\",\":condition:\",\":updatePhase:\"] do {...code...};",
  DefaultCategory);
EVAL_INIT_TYPES const GameTypeType GameTypeSwitchRecord("SWITCH", CreateSwitch, "switch", "Switch Type",
                                                        "A helper type used in <f>switch</f> constructs.",
                                                        DefaultCategory);
EVAL_INIT_TYPES const GameTypeType GameTypeExceptionRecord("EXCEPTION", CreateException, "exception",
                                                           "Exception Type",
                                                           "A helper type used in <f>try</f>-<f>catch</f> constructs.",
                                                           DefaultCategory);
// The same description as WHILE.
EVAL_INIT_TYPES const GameTypeType GameTypeWithRecord("WITH", CreateWith, "with", "With Type",
                                                      "A helper type used in <f>while</f>..<f>do</f> constructs.",
                                                      DefaultCategory);
EVAL_INIT_TYPES const GameTypeType GameTypeCodeRecord("CODE", CreateCode, "code", "Code", "Part of code (compiled).",
                                                      DefaultCategory);

// Gives the state pointers to the shared records, not copies, so several states can register the
// same ones. The records live until the program ends, and the pointers stay valid as long.
void RegisterCoreTypes(GameState &state)
{
  // The order here is the order of registration. A new record must be added by hand, since nothing
  // checks this list against the definitions above.
  static const GameTypeType *const order[] = {
    &GameTypeScalarRecord,  &GameTypeBoolRecord,      &GameTypeArrayRecord,     &GameTypeStringRecord,
    &GameTypeNothingRecord, &GameTypeNamespaceRecord, &GameTypeIfRecord,        &GameTypeWhileRecord,
    &GameTypeForRecord,     &GameTypeSwitchRecord,    &GameTypeExceptionRecord, &GameTypeWithRecord,
    &GameTypeCodeRecord,
  };
  for (const GameTypeType *type : order) state.NewType(type);
}
