// Compiling and running scripts in our engine beside Lua 5.4 doing the same
// work in the same process: the default per-pixel script, a 15-line script
// with if/else, and both. For each: compile alone, a run of precompiled
// code, and compile plus run. Prints the time of one run and our time over
// Lua's.
// Usage: bench_evaluator [milliseconds per measurement]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <lua.hpp>
#include "engine/Evaluator/gameData.h"
#include "engine/Evaluator/gameState.h"

namespace
{
const char *const PixelScript = "r=1;\r\ng=1;\r\nb=1;\r\na=1;";
const char *const PixelLua = "r=1\r\ng=1\r\nb=1\r\na=1\r\n";

// Worked through: r = 0.125 + 0.1875 = 0.3125, so the else branch gives g = 0.8125; x < y gives b
// = 0.5; t = 1.625 is cut to 1, so s and q are 1. Both kinds of branch are thus taken, and the Lua
// text must stay in step for the comparison to mean anything.
const char *const BranchScript = "x = 0.25;\n"
                                 "y = 0.75;\n"
                                 "r = x * 0.5 + y * 0.25;\n"
                                 "if (r > 0.5) then {\n"
                                 "  g = r - 0.5;\n"
                                 "} else {\n"
                                 "  g = r + 0.5;\n"
                                 "};\n"
                                 "if (x < y) then { b = y - x } else { b = x - y };\n"
                                 "a = 1;\n"
                                 "t = r + g + b;\n"
                                 "if (t > 1) then { t = 1 };\n"
                                 "s = t * 2 - 1;\n"
                                 "q = s * s;\n"
                                 "v = [r, g, b, a];\n";
const char *const BranchLua = "x = 0.25\n"
                              "y = 0.75\n"
                              "r = x * 0.5 + y * 0.25\n"
                              "if r > 0.5 then\n"
                              "  g = r - 0.5\n"
                              "else\n"
                              "  g = r + 0.5\n"
                              "end\n"
                              "if x < y then b = y - x else b = x - y end\n"
                              "a = 1\n"
                              "t = r + g + b\n"
                              "if t > 1 then t = 1 end\n"
                              "s = t * 2 - 1\n"
                              "q = s * s\n"
                              "v = {r, g, b, a}\n";

// The rows these scripts use, for an engine that has no core tables yet.
GameValue &Add(GameValue &r, GameState &, const GameValue &a, const GameValue &b) { return r = a.GetScalar() + b.GetScalar(); }
GameValue &Sub(GameValue &r, GameState &, const GameValue &a, const GameValue &b) { return r = a.GetScalar() - b.GetScalar(); }
GameValue &Mul(GameValue &r, GameState &, const GameValue &a, const GameValue &b) { return r = a.GetScalar() * b.GetScalar(); }
GameValue &Greater(GameValue &r, GameState &, const GameValue &a, const GameValue &b)
{
  return r = GameValue(a.GetScalar() > b.GetScalar());
}
GameValue &Less(GameValue &r, GameState &, const GameValue &a, const GameValue &b)
{
  return r = GameValue(a.GetScalar() < b.GetScalar());
}
// The condition is wrapped in a value of its own type, which lets the "then" rows accept only what
// "if" returned.
GameValue &If(GameValue &r, GameState &, const GameValue &a) { return r = GameValue(new GameDataIf(a.GetBool())); }
// The body is not run inside the operator: a frame for it is pushed on the VM context. The frame's
// origin is set two items below the top of the stack, matching the two operands of a binary
// operator. The value must hold a GameDataCode, as the cast does not check it.
void PushBody(GameState &state, const GameValue &code, const char *name)
{
  VMContext &vm = *state.GetVMContext();
  vm.PushFrame(state, new CallStackItemData(FrameOrigin::OnTopOf(vm, vm.StackSize() - 2, state), name,
                                            static_cast<GameDataCode *>(code.GetData())));
}
GameValue &ThenCode(GameValue &r, GameState &state, const GameValue &i, const GameValue &c)
{
  // A false condition pushes no frame, and the result is the empty value.
  if (i.GetBool()) PushBody(state, c, "If-Then body");
  return r = GameValue();
}
GameValue &ThenElse(GameValue &r, GameState &state, const GameValue &i, const GameValue &pair)
{
  const GameArrayType &items = pair.GetArray();
  // The pair comes from Else: item 0 is the body for true, item 1 the one for false. An array of
  // another size runs neither.
  if (items.Size() == 2) PushBody(state, items[i.GetBool() ? 0 : 1], i.GetBool() ? "If-Then body" : "If-Else body");
  return r = GameValue();
}
// Chooses nothing itself, only pairs the two bodies. Its priority, 5, is above the 4 of "then", so
// in "if (c) then {A} else {B}" the pair [A, B] is built first and ThenElse receives it.
GameValue &Else(GameValue &r, GameState &, const GameValue &a, const GameValue &b)
{
  GameArrayType items;
  items.Add(a);
  items.Add(b);
  return r = GameValue(items);
}

void RegisterMissingRows(GameState &state)
{
  // The "then" operator stands for the whole set: if it is already there, no row is added, so the
  // engine's own operators are the ones measured.
  if (!state.FindOperator("then")->IsEmpty()) return;
  state.NewOperator(GameOperator(GameScalar, "*", 7, Mul, GameScalar, GameScalar));
  state.NewOperator(GameOperator(GameScalar, "+", 6, Add, GameScalar, GameScalar));
  state.NewOperator(GameOperator(GameScalar, "-", 6, Sub, GameScalar, GameScalar));
  state.NewOperator(GameOperator(GameBool, ">", 3, Greater, GameScalar, GameScalar));
  state.NewOperator(GameOperator(GameBool, "<", 3, Less, GameScalar, GameScalar));
  state.NewOperator(GameOperator(GameAny, "then", 4, ThenCode, GameIf, GameCode));
  state.NewOperator(GameOperator(GameAny, "then", 4, ThenElse, GameIf, GameArray));
  state.NewOperator(GameOperator(GameArray, "else", 5, Else, GameCode, GameCode));
  state.NewFunction(GameFunction(GameIf, "if", If, GameBool));
}

// Seconds of one call of f, the best of several measurements.
double TimePerRun(const std::function<void()> &f, double budgetSeconds)
{
  using Clock = std::chrono::steady_clock;
  // Doubles the number of calls until one batch takes over a tenth of the budget, so that reading
  // the clock weighs little. With 200 ms and a call of 1 us, 16384 calls take 16 ms, which is too
  // short, and 32768 take 33 ms and are kept. The second condition ends the search for calls too
  // short to measure.
  long runs = 1;
  for (;;)
  {
    auto t0 = Clock::now();
    for (long i = 0; i < runs; ++i) f();
    double t = std::chrono::duration<double>(Clock::now() - t0).count();
    if (t > budgetSeconds / 10 || runs > (1L << 30)) break;
    runs *= 2;
  }
  // Five batches of that size are timed and the fastest is kept, as other load on the machine can
  // only add time.
  double best = 1e30;
  for (int repeat = 0; repeat < 5; ++repeat)
  {
    auto t0 = Clock::now();
    for (long i = 0; i < runs; ++i) f();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count() / static_cast<double>(runs));
  }
  return best;
}

// The two lists hold the same work in the same order, one text per engine; "both" runs its two
// texts one after the other.
struct Script
{
  const char *name;
  std::vector<const char *> ours, lua;
};

// Ends the whole process on failure, since a time taken from a broken script would be meaningless.
void Check(bool ok, const char *what)
{
  if (ok) return;
  fprintf(stderr, "%s failed\n", what);
  exit(1);
}
} // namespace

int main(int argc, char **argv)
{
  double budget = (argc > 1 ? atof(argv[1]) : 200.0) / 1000.0;
  GameState &state = GlobalGameState;
  RegisterMissingRows(state);
  lua_State *lua = luaL_newstate();
  luaL_openlibs(lua);

  const Script scripts[] = {
    {"per-pixel", {PixelScript}, {PixelLua}},
    {"if/else", {BranchScript}, {BranchLua}},
    {"both", {PixelScript, BranchScript}, {PixelLua, BranchLua}},
  };
  printf("%-10s %-16s %12s %12s %8s\n", "script", "work", "ours (ns)", "Lua (ns)", "ratio");
  for (const Script &s : scripts)
  {
    // Precompiled forms, checked once.
    std::vector<Ref<GameDataCode>> codes;
    std::vector<int> chunks;
    for (const char *text : s.ours)
    {
      codes.push_back(state.CompileCode(text, nullptr));
      Check(codes.back()->IsCompiled(), text);
      // Run once here because the timed calls below do not look at errors.
      state.EvaluateCode(*codes.back());
      Check(state.GetLastError() == EvalOK, text);
    }
    for (const char *text : s.lua)
    {
      Check(luaL_loadbuffer(lua, text, strlen(text), "bench") == LUA_OK, text);
      // luaL_ref pops the compiled chunk and stores it in the registry, which keeps it from being
      // collected and gives an integer to fetch it by.
      chunks.push_back(luaL_ref(lua, LUA_REGISTRYINDEX));
    }

    auto oursCompile = [&] {
      for (const char *text : s.ours) state.CompileCode(text, nullptr);
    };
    auto luaCompile = [&] {
      for (const char *text : s.lua)
      {
        luaL_loadbuffer(lua, text, strlen(text), "bench");
        // The chunk is dropped without running; left there, the Lua stack would grow with every
        // timed call.
        lua_pop(lua, 1);
      }
    };
    auto oursRun = [&] {
      for (const Ref<GameDataCode> &code : codes) state.EvaluateCode(*code);
    };
    auto luaRun = [&] {
      for (int chunk : chunks)
      {
        // Pushes the stored function again for each run, because lua_pcall takes it off the stack;
        // no results are asked for, so the stack ends as it began.
        lua_rawgeti(lua, LUA_REGISTRYINDEX, chunk);
        lua_pcall(lua, 0, 0, 0);
      }
    };
    auto oursBoth = [&] {
      // Starts from the text each time, so compiling is part of the measured work, as in the Lua
      // counterpart.
      for (const char *text : s.ours) state.Execute(text);
    };
    auto luaBoth = [&] {
      for (const char *text : s.lua)
      {
        luaL_loadbuffer(lua, text, strlen(text), "bench");
        lua_pcall(lua, 0, 0, 0);
      }
    };
    struct Work
    {
      const char *name;
      // Both engines are called through std::function, so that overhead falls on each alike.
      std::function<void()> ours, lua;
    };
    const Work works[] = {
      {"compile", oursCompile, luaCompile},
      {"precompiled run", oursRun, luaRun},
      {"compile and run", oursBoth, luaBoth},
    };
    for (const Work &w : works)
    {
      // The budget applies to each measurement separately, and each engine finds its own number of
      // calls.
      double ours = TimePerRun(w.ours, budget);
      double peer = TimePerRun(w.lua, budget);
      // Seconds become nanoseconds; a ratio above 1 means Lua was faster, so 500 ns against 250 ns
      // prints 2.00.
      printf("%-10s %-16s %12.0f %12.0f %8.2f\n", s.name, w.name, ours * 1e9, peer * 1e9, ours / peer);
    }
    // Frees this script's registry slots before the next script compiles its own chunks.
    for (int chunk : chunks) luaL_unref(lua, LUA_REGISTRYINDEX, chunk);
  }
  lua_close(lua);
  return 0;
}
