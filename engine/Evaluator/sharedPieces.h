#pragma once
#include "engine/Evaluator/instructionPosition.h"
#include "engine/Evaluator/gameValue.h"
#include <string>
#include <unordered_map>

// What the instructions of one compile share instead of each holding its
// own: the origin of their positions, the names they read and assign, and
// the data of equal number and string constants. Constants never change
// once made (a number changes in place only for the holder of its one
// reference), so a shared one reads as a copy would. Short texts only, and
// a bounded number of each, so that the tables stay small beside the code.
class SharedPieces
{
public:
  InstructionPosition At(const SourceDocPos &pos) { return InstructionPosition(pos, _origin); }
  RString Name(const RString &name);
  GameValue Number(float value);
  GameValue String(const RString &text);

private:
  Ref<SourceOrigin> _origin;
  std::unordered_map<std::string, RString> _names;
  std::unordered_map<uint32_t, GameValue> _numbers;
  std::unordered_map<std::string, GameValue> _strings;
};
