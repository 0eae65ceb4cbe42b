#pragma once
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>
#include "engine/Evaluator/gameState.h"
#include "essentials/appFrame.h"
#include "tests/support/testSupport.h"

// The i-th of 2^bits names, all starting with first, whose h * 33 + c
// hashes are all equal: "c0" and "ar" hash alike (99 * 33 + 48 ==
// 97 * 33 + 114).
inline std::string CollidingName(int i, char first, int bits)
{
  std::string name(1, first);
  for (int bit = 0; bit < bits; ++bit) name += (i >> bit & 1) ? "ar" : "c0";
  return name;
}

// Leaves the engine's outermost context and the default namespace clean
// before and after each test.
class EvalTest : public ::testing::Test
{
protected:
  void SetUp() override { Clean(); }
  void TearDown() override
  {
    EXPECT_EQ(GlobalGameState.GetContextDepth(), 1);
    Clean();
  }
  static void Clean()
  {
    GlobalGameState.SetError(EvalOK);
    GlobalGameState.VarResetGlobals();
  }
  static GameValue Eval(const char *text) { return GlobalGameState.EvaluateMultiple(text); }
  // The name of the last evaluation's error code ("OK" when none).
  static std::string Error() { return EvalErrorName(GlobalGameState.GetLastError()); }
};

// Answers the keys it knows with its own texts and every other key itself.
class ScopedLocalize : public LocalizeStringFunctions
{
  LocalizeStringFunctions *_saved;

public:
  std::map<std::string, std::string> texts;
  ScopedLocalize() : _saved(LocalizeStringFunctionsHook) { LocalizeStringFunctionsHook = this; }
  ~ScopedLocalize() override { LocalizeStringFunctionsHook = _saved; }
  RString Localize(const char *key) override
  {
    auto it = texts.find(key);
    return RString(it == texts.end() ? key : it->second.c_str());
  }
};

// Records every on-screen message line; log lines go on as before.
class ScopedShownMessages : public AppFrameFunctions
{
  AppFrameFunctions *_saved;

public:
  struct Line
  {
    int *handle;
    int duration;
    std::string text;
  };
  std::vector<Line> lines;
  ScopedShownMessages() : _saved(AppFrameFunctionsHook) { AppFrameFunctionsHook = this; }
  ~ScopedShownMessages() override { AppFrameFunctionsHook = _saved; }
  void ShowMessage(int *handle, int, int duration, const char *text) override
  {
    lines.push_back({handle, duration, text});
  }
  std::vector<std::string> Texts() const
  {
    std::vector<std::string> all;
    for (const Line &l : lines) all.push_back(l.text);
    return all;
  }
};
