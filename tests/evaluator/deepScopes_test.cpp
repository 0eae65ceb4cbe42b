// Names looked up through many scopes (recursion, nested loops) find what
// a walk from the innermost scope outwards finds, however often the same
// name has been looked up before and whatever the scopes gained since.
#include "tests/evaluator/evalTestUtil.h"

namespace
{
using DeepScopes = EvalTest;
} // namespace

TEST_F(DeepScopes, LookupsFindTheNearestScope)
{
  struct Case
  {
    const char *script, *text;
  } cases[] = {
    // Every level assigns the outermost local (no private): one variable.
    {"0 call { _n = 0; f = { if (_this > 0) then { _n = _n + 1; (_this - 1) call f } }; 200 call f; _n }", "200"},
    // Every level reads a local of the outermost caller.
    {"0 call { _top = 7; _s = 0; f = { if (_this > 0) then { _s = _s + _top; (_this - 1) call f } }; 50 call f; _s }",
     "350"},
    // Each level's private variable is its own, the caller's stays.
    {"0 call { _x = -1; f = { private \"_x\"; _x = _this; if (_this > 0) then { (_this - 1) call f }; _x }; "
     "[40 call f, _x] }",
     "[40,-1]"},
    // A name that a deep level declares hides the outer one below it
    // only, before and after lookups that went further down.
    {"0 call { _v = 0; _seen = []; "
     "f = { _seen set [count _seen, _v]; if (_this > 0) then { if (_this == 15) then { (_this - 1) call g } "
     "else { (_this - 1) call f } }; _seen set [count _seen, _v] }; "
     "g = { private \"_v\"; _v = 15; _this call f }; "
     "30 call f; [count _seen, _seen select 15, _seen select 16, _seen select 45, _seen select 46, "
     "_seen select 61, {_x == 0} count _seen] }",
     "[62,0,15,15,0,0,32]"},
    // A name no scope holds is made in the scope that assigns it.
    {"0 call { f = { if (_this > 0) then { (_this - 1) call f } else { _fresh = 1 }; isNil \"_fresh\" }; "
     "[20 call f, isNil \"_fresh\"] }",
     "[true,true]"},
    // A global read deep down after a plain-named loop variable was used;
    // then a loop variable of that name hides the global below the loop.
    {"for \"g\" from 1 to 1 do {}; g = 3; h = { if (_this > 0) then { (_this - 1) call h } else { g } }; "
     "[30 call h, 0 call { _r = 0; for \"g\" from 5 to 5 do { _r = 30 call h }; _r }, 30 call h]",
     "[3,5,3]"},
    // Nested loops twelve deep read and change the outermost local.
    {"0 call { _t = 0; for \"_a\" from 1 to 2 do { for \"_b\" from 1 to 2 do { for \"_c\" from 1 to 2 do { "
     "for \"_d\" from 1 to 2 do { for \"_e\" from 1 to 2 do { for \"_f\" from 1 to 2 do { "
     "for \"_g\" from 1 to 2 do { for \"_h\" from 1 to 2 do { for \"_i\" from 1 to 2 do { "
     "for \"_j\" from 1 to 2 do { for \"_k\" from 1 to 2 do { for \"_l\" from 1 to 2 do { _t = _t + _a "
     "} } } } } } } } } } } }; _t }",
     "6144"},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.script);
    EXPECT_STREQ(Eval(c.script).GetText(), c.text);
    EXPECT_EQ(GlobalGameState.GetLastError(), EvalOK);
  }
}
