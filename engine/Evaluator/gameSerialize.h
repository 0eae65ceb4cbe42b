#pragma once
#include "engine/Evaluator/gameData.h"
#include "engine/Evaluator/gameDataCode.h"
#include "engine/Evaluator/gameNamespace.h"
#include "engine/Evaluator/gameValue.h"
#include "engine/Evaluator/gameVariables.h"
#include "engine/ParamArchive/paramArchive.h"

class GameState;

// Saving and loading the language state through the archive. The archive's
// user parameter is the GameState that owns the types and namespaces; every
// key is written with minimum version 1. A saved state is outside input:
// counts are checked against the entries the archive holds before anything
// is sized, and a failure is the archive's error code.

// The engine the archive works for; null (with the assertion report of the
// given line) when the archive carries none.
GameState *ArchiveState(ParamArchive &ar, int line);

// A data object in a sub-class named by the key; nothing is written for a
// missing object, and a missing sub-class loads as no object.
int SerializeGameData(ParamArchive &ar, const RStringB &name, Ref<GameData> &data, int minVersion);
// The keys of a value ("data"): a value without data is saved as a NOTHING
// object and loads back without data.
int SerializeValueKeys(ParamArchive &ar, GameValue &value);
// A value in a sub-class named by the key.
int SerializeGameValue(ParamArchive &ar, const RStringB &name, GameValue &value, int minVersion);
// Builds the data object that a loading sub-archive describes ("nil", "type").
GameData *CreateGameDataFromArchive(ParamArchive &ar);
// The NAMESPACE create function: the engine's namespace named by "name".
GameData *CreateNamespaceFromArchive(ParamArchive *ar);
// A type as the array of its record names.
int SerializeGameType(ParamArchive &ar, const RStringB &name, GameType &type, int minVersion);

// An item array: "items" and "Item%d"; nothing is written when it is empty.
int SerializeGameArrayItems(ParamArchive &ar, const RStringB &name, GameArrayType &items, int minVersion);
// A variable: "name", "data", "readOnly".
int SerializeVariable(ParamArchive &ar, GameVariable &var);
// A variable table: "items", "slots" and one "Item%d" per variable.
int SerializeVarTable(ParamArchive &ar, const RStringB &name, GameVariableMap &vars, int minVersion);
// A scope: its table under "Variables".
int SerializeVarSpace(ParamArchive &ar, GameVarSpace &space);

// Code and array members: a value in a sub-class; a loaded value of another
// type leaves the member empty.
int SerializeGameCode(ParamArchive &ar, const RStringB &name, Ref<GameDataCode> &code, int minVersion = 1);
int SerializeGameArray(ParamArchive &ar, const RStringB &name, Ref<GameDataArray> &array, int minVersion = 1);
int SerializeGameNamespace(ParamArchive &ar, const RStringB &name, Ref<GameDataNamespace> &ns, int minVersion = 1);

// An int read from an archive must lie in [low, high]; otherwise the
// structure error is recorded under the key and returned.
int CheckLoadedRange(ParamArchive &ar, const char *key, int value, long long low, long long high);
