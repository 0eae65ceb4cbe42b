#pragma once
#include "engine/Evaluator/compiledCode.h"
#include "engine/Evaluator/gameValue.h"
#include "engine/Evaluator/sourceText.h"
#include <atomic>
#include <typeinfo>

// A piece of compiled code: its source text (without the braces), its
// instructions and whether it compiled.
class GameDataCode : public GameData
{
protected:
  SourceText _source;
  GameInstructionList _code;
  bool _compiled = false;
  // See BodyRoad (in the padding after _compiled).
  mutable signed char _bodyRoad = 0;

public:
  GameDataCode() = default;
  // A code value with the source text only; nothing compiled yet.
  explicit GameDataCode(const RString &source) : _source(source) {}
  explicit GameDataCode(const SourceText &source) : _source(source) {}

  RString GetSource() const { return _source.String(); }
  const GameInstructionList &GetCode() const { return _code; }
  GameInstructionList &GetCode() { return _code; }
  bool IsCompiled() const { return _compiled; }
  void SetCompiled(bool compiled) { _compiled = compiled; }
  // Whether the code, run as a then/else body, may run before its frame is
  // pushed (deferredBody.cpp): 0 not found yet, 1 it may, -1 it takes its
  // frame at once. Found once; a relaxed byte, as the threads of a
  // per-pixel run share code, and a guess at worst (the body's instructions
  // are checked as they run).
  signed char BodyRoad() const { return std::atomic_ref<signed char>(_bodyRoad).load(std::memory_order_relaxed); }
  void SetBodyRoad(signed char road) const
  {
    std::atomic_ref<signed char>(_bodyRoad).store(road, std::memory_order_relaxed);
  }

  const GameType &GetType() const override { return GameCode; }
  RString GetString() const override { return _source.String(); }
  // Shares the source and the instructions.
  GameData *Clone() const override { return new GameDataCode(*this); }
  // The source between braces.
  RString GetText() const override;
  bool IsEqualTo(const GameData *other) const override;
  const char *GetTypeName() const override { return "code"; }
  int Serialize(ParamArchive &ar) override;
};

// The code behind a code value, else null (also for a nil of type CODE,
// which holds no code).
inline GameDataCode *CodeArg(const GameValue &value)
{
  GameData *data = value.GetData();
  return data && &typeid(*data) == &typeid(GameDataCode) ? static_cast<GameDataCode *>(data) : nullptr;
}
