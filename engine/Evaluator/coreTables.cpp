// The nular, function and operator rows of the core language.
#include "engine/Evaluator/coreTables.h"
#include "engine/Evaluator/coreBuiltins.h"
#include "engine/Evaluator/coreFlowCallbacks.h"

namespace
{
// Copies the rows into a table, in order.
template <class Row, int N>
void Fill(Row (&table)[N], std::initializer_list<Row> rows)
{
  // Counts the rows written so far and is the index of the next free slot. Rows land in list order
  // from 0, so with five rows and N = 5 the slots 0 to 4 are filled and i ends at 5. A shorter
  // list leaves the remaining slots as their default constructor made them.
  int i = 0;
  // The rows are copied rather than moved, since the elements of an initializer_list are const.
  // The bound in the body keeps writes inside the table: a row beyond N is skipped without any
  // report. The count constant that sizes a table therefore has to change together with its list.
  for (const Row &row : rows)
    if (i < N) table[i++] = row;
}

// Writes the rows of the built-ins without operands, whose callbacks receive just the result and
// the state. Taking the table by reference to an array keeps its length in the type, so Fill
// deduces N from it and an array of another size does not compile. A row gives the result type,
// the name, the callback and then the help texts.
void FillNulars(GameNular (&table)[CoreNularCount])
{
  // The declared type has to agree with what the callback stores: NularNil builds a nil of type
  // GameVoid, NularTrue and NularFalse store bools, and NularPi stores a float. IntroHalt also
  // records EvalHaltFunction before it returns its false, so its result is not the whole effect of
  // the row.
  Fill(table, {
    GameNular(GameVoid, "nil", NularNil, "Nil value. This value can be used to undefine an existing variable.",
              "variableToDestroy = nil"),
    GameNular(GameBool, "true", NularTrue, "Always true.", "true", "true"),
    GameNular(GameBool, "false", NularFalse, "Always false.", "false", "false"),
    GameNular(GameScalar, "pi", NularPi, "pi (180 degrees converted to radians)", "pi", "3.1415"),
    // Declared as what it returns (false), so that a nil operand types it right.
    GameNular(GameBool, "halt", IntroHalt, "Stops the program into a debugger.", "halt", "", "2.00"),
  });
}

// Writes the rows of the built-ins with one operand on the right. The operand type in a row is a
// contract with its callback, because many callbacks read the value without testing it: ScalarSin
// goes straight to GetScalar, and IntroPrivate takes whatever is not a string for an array.
// Widening the type in a row therefore needs a matching branch in the callback.
void FillFunctions(GameFunction (&table)[CoreFunctionCount])
{
  // Short names for the types that recur in the rows, which keep the columns readable. They are
  // references, so no type object is copied here, and they are used only while the rows are being
  // built. T stands for the string type here and is not a template parameter.
  const GameType &S = GameScalar, &B = GameBool, &A = GameArray, &T = GameString, &C = GameCode;
  // A name may have several rows that differ in operand type: "+" takes a number or an array, and
  // "for" takes the name of a variable or an array of codes. Synonyms such as "tg" and "tan"
  // repeat the callback and the kernel, so a change to one row belongs in its twin too. A kernel
  // must compute what its callback computes; the scalar ones share one worker function. For "round
  // -5.25" that worker adds 0.5 to get -4.75, and the floor is -5.
  Fill(table, {
    GameFunction(S, "sin", ScalarSin, S, "x", "The sine of x, the argument is in degrees.", "sin 30", "0.5").WithKernel(ScalarSinKernel),
    GameFunction(S, "random", ScalarRandom, S, "x", "The random real value from 0 to x. (0&lt;=random&lt;1)",
                 "random 1").WithKernel(ScalarRandomKernel),
    GameFunction(S, "cos", ScalarCos, S, "x", "The cosine of x, the argument is in degrees.", "cos 60", "0.5").WithKernel(ScalarCosKernel),
    GameFunction(S, "tg", ScalarTan, S, "x", "The tangent of x, the argument is in degrees.", "tg 45", "1").WithKernel(ScalarTanKernel),
    GameFunction(S, "tan", ScalarTan, S, "x", "The tangent of x, the argument is in degrees.", "tan 45", "1").WithKernel(ScalarTanKernel),
    GameFunction(S, "asin", ScalarAsin, S, "x", "The arcsine of x, the result is in degrees.", "asin 0.5", "30").WithKernel(ScalarAsinKernel),
    GameFunction(S, "acos", ScalarAcos, S, "x", "The arccosine of x, the result is in degrees.", "acos 0.5", "60").WithKernel(ScalarAcosKernel),
    GameFunction(S, "atg", ScalarAtan, S, "x", "The arctangent of x, the result is in degrees.", "atg 1", "45").WithKernel(ScalarAtanKernel),
    GameFunction(S, "atan", ScalarAtan, S, "x", "The arctangent of x, the result is in degrees.", "atan 1", "45").WithKernel(ScalarAtanKernel),
    GameFunction(S, "deg", ScalarDeg, S, "x", "Converts x from radians to degrees.", "deg 1", "57.2958").WithKernel(ScalarDegKernel),
    GameFunction(S, "rad", ScalarRad, S, "x", "Converts x from degrees to radians.", "rad 180", "3.1416").WithKernel(ScalarRadKernel),
    GameFunction(S, "log", ScalarLog, S, "x", "The base-10 logarithm of x.", "log 10", "1").WithKernel(ScalarLogKernel),
    GameFunction(S, "ln", ScalarLn, S, "x", "The natural logarithm of x.", "ln 10", "2.302").WithKernel(ScalarLnKernel),
    GameFunction(S, "exp", ScalarExp, S, "x", "Let x be a number, then exp x is equal to e to the power of x.",
                 "exp 1", "2.7182").WithKernel(ScalarExpKernel),
    GameFunction(S, "sqrt", ScalarSqrt, S, "x", "The square root of x.", "sqrt 9", "3").WithKernel(ScalarSqrtKernel),
    GameFunction(S, "abs", ScalarAbs, S, "x", "The absolute value of x.", "abs -3", "3").WithKernel(ScalarAbsKernel),
    GameFunction(S, "floor", ScalarFloor, S, "x", "The largest whole number not greater than x.", "floor 5.25",
                 "5").WithKernel(ScalarFloorKernel),
    GameFunction(S, "ceil", ScalarCeil, S, "x", "The smallest whole number not less than x.", "ceil 5.25", "6").WithKernel(ScalarCeilKernel),
    GameFunction(S, "round", ScalarRound, S, "x", "The whole number nearest to x; halves are rounded up.",
                 "round -5.25", "-5").WithKernel(ScalarRoundKernel),
    GameFunction(B, "finite", ScalarFinite, S, "x", "True when x is neither infinite nor undefined.",
                 "finite 10", "true").WithKernel(ScalarFiniteKernel),
    GameFunction(S, "+", ValueCopy, S, "a", "Unary plus: returns a copy of a.", "+5", "5"),
    GameFunction(A, "+", ValueCopy, A, "a", "Unary plus: returns a copy of the array a, nested arrays included.",
                 "+[0,1,2]", "[0, 1, 2]"),
    GameFunction(S, "-", ScalarNegate, S, "a", "Unary minus: zero minus a.", "-3", "-3").WithKernel(ScalarNegateKernel),
    GameFunction(B, "!", BoolNot, B, "a", "Not a.", "!true", "false"),
    GameFunction(B, "not", BoolNot, B, "a", "Not a.", "not true", "false"),
    GameFunction(S, "count", ArrayCount, A, "array", "The number of items of the array.", "count [0,0,1,2]", "4"),
    GameFunction(GameAny, "call", FlowCall, C, "code", "Executes the given code.", "call {\"x\"}", "\"x\"", "1.85")
      .WithKernel(FlowCallKernel),
    GameFunction(GameNothing, "comment", IntroComment, T, "comment", "Does nothing; the text is a comment.",
                 "comment \"This is a comment.\"", "", "1.85"),
    GameFunction(GameNothing, "private", IntroPrivate, GameStringOrArray, "variable",
                 "Declares the local variables in the innermost scope.", "private [\"_a\", \"_b\"]", "", "1.85"),
    GameFunction(GameIf, "if", FlowIf, B, "condition", "The first part of an if construct.",
                 "if (a>b) then {a=b}", "", "1.85").WithKernel(FlowIfKernel),
    GameFunction(GameWhile, "while", FlowWhile, C, "condition",
                 "Repeats the code while the condition holds: <f>while</f> {condition} <f>do</f> {code}.",
                 "while {a>b} do {a=a+1}", "", "1.85"),
    GameFunction(GameWith, "with", IntroWith, GameNamespace, "namespace",
                 "Runs the code of the following <f>do</f> with the given global namespace.",
                 "with uiNamespace do {x = 1}", "", "5501"),
    GameFunction(T, "typeName", ValueTypeName, GameAny, "any", "The type name of the value.", "typeName 1",
                 "\"SCALAR\"", "2.00"),
    GameFunction(B, "assert", IntroAssert, B, "codition", "Reports an error when the condition is false.",
                 "assert (a>b)", "", "2.00"),
    GameFunction(GameNothing, "echo", IntroEcho, T, "text", "Writes the text to the debugging output.",
                 "echo \"Text\"", "", "2.00"),
    GameFunction(T, "str", ValueStr, GameAny, "any value", "The text of any value.", "str (2+3)", "\"5\"", "2.00"),
    GameFunction(B, "isNil", IntroIsNil, GameCodeOrString, "variable",
                 "Tests whether the variable or the value of the code is nil.", "isNil \"x\"", "true", "2.00"),
    GameFunction(A, "supportInfo", SupportInfo, T, "mask",
                 "Lists the types and built-ins whose names match the mask: a letter (t, b, u, n or *), a colon and "
                 "a name, which may end in *.",
                 "supportInfo \"b:select*\"", "[\"b:ARRAY select SCALAR\", \"b:ARRAY select BOOL\"]", "2.00"),
    GameFunction(GameFor, "for", FlowForString, T, "var",
                 "Starts a for loop over a variable: <f>for</f> \"_i\" <f>from</f> a <f>to</f> b <f>do</f> {code}.",
                 "for \"_x\" from 1 to 10 do {a = a + _x}"),
    GameFunction(GameFor, "for", FlowForArray, A, "forspec",
                 "Starts a for loop of three codes: initialisation, condition and update.",
                 "for [{_x=1},{_x<=10},{_x=_x+1}] do {a = a + _x}"),
    GameFunction(GameSwitch, "switch", FlowSwitch, GameAny, "exp", "Starts a switch construct.",
                 "switch (x) do {case 1: {y = 1}; default {y = 0}}"),
    GameFunction(GameSwitch, "case", FlowCase, GameAny, "b", "A case of a switch block.", "case 1: {y = 1}"),
    // Declared as what it returns (the code), so that a nil operand types it right.
    GameFunction(C, "default", FlowDefault, C, "a", "The code of a switch block run when no case matched.",
                 "default {y = 0}"),
    GameFunction(GameNothing, "scopeName", FlowScopeName, T, "name", "Names the current scope.",
                 "scopeName \"main\""),
    GameFunction(GameNothing, "breakTo", FlowBreakTo, T, "name", "Leaves the scopes down to the named one.",
                 "breakTo \"main\""),
    GameFunction(GameNothing, "breakOut", FlowBreakOut, T, "name", "Leaves the named scope.", "breakOut \"main\""),
    GameFunction(GameException, "try", FlowTry, C, "code",
                 "Runs the code and catches a value thrown in it:\n<pre>try\n{\n  throw \"x\"\n}\ncatch\n{\n  "
                 "echo _exception\n}</pre>;\n",
                 "try {throw \"x\"} catch {y = _exception}"),
    GameFunction(GameNothing, "throw", FlowThrow, GameAny, "expression", "Throws a value to the enclosing try.",
                 "throw \"invalid argument\""),
    GameFunction(C, "compile", IntroCompile, T, "expression", "Compiles the text into code.",
                 "compile \"a = a + 1\"", "", "2.60"),
    GameFunction(GameNothing, "waitUntil", FlowWaitUntil, C, "condition", "Waits until the condition holds.",
                 "waitUntil {a > 0}", "", "2.60"),
    GameFunction(S, "parseNumber", StringParseNumber, T, "string", "The number the text begins with.",
                 "parseNumber \"0.125\"", "0.125", "2.92"),
    GameFunction(T, "toUpper", StringToUpper, T, "string", "The text in upper case.", "toUpper \"ab\"", "\"AB\"",
                 "5195"),
    GameFunction(T, "toLower", StringToLower, T, "string", "The text in lower case.", "toLower \"AB\"", "\"ab\"",
                 "5195"),
    GameFunction(A, "toArray", StringToArray, T, "string", "The character codes of the text.", "toArray \"AB\"",
                 "[65, 66]", "5195"),
    GameFunction(T, "toString", StringFromArray, A, "characters", "The text of the character codes.",
                 "toString [65, 66]", "\"AB\"", "5195"),
    GameFunction(GameNothing, "scriptName", IntroScriptName, T, "name", "Names the running script.",
                 "scriptName \"texture\"", "", "5501"),
  });
}

// Writes the rows of the built-ins that stand between two operands. The number after the name
// ranks the operator, and a higher rank binds first. In "if (a>b) then {c=0} else {c=1}" the rank
// 5 of "else" joins the two codes into an array before "then", with rank 4, takes it. With equal
// ranks, "then" would meet the first code alone and FlowThenCode would be chosen instead of
// FlowThenArray.
void FillOperators(GameOperator (&table)[CoreOperatorCount])
{
  // The same abbreviations as in FillFunctions. In these rows the first type is the result, and
  // the two after the callback are the left and right operands, so "S, S" after a callback means
  // number and number. The capital A and B are types, while the small a and b below are operand
  // labels.
  const GameType &S = GameScalar, &B = GameBool, &A = GameArray, &T = GameString, &C = GameCode;
  // Labels for operands that need no better name in the help; rows such as the one for joining
  // texts pass their own labels instead. Both point to string literals, which live as long as the
  // program, so a row may hold on to the pointer after this function has returned.
  const char *a = "a", *b = "b";
  // Operand types tell apart rows that share a name. "do" has four, for a while, with, for or
  // switch value on the left, and the earlier parts of the construct produce that value: "from",
  // "to" and "step" take a GameFor and give a GameFor, which the "do" for loops accepts. "select"
  // has two rows on one callback, for a number or a bool as the index. Apart from "atan2", the
  // rows on two numbers carry a kernel. "4.5 % 3" shows the slower path of RemainderOf: 4.5
  // truncates to 4, which is not the same number, so fmod gives 1.5.
  Fill(table, {
    GameOperator(S, "^", 9, ScalarPower, S, S, a, b, "a raised to the power of b.", "2 ^ 3", "8").WithKernel(ScalarPowerKernel),
    GameOperator(S, "*", 7, ScalarTimes, S, S, a, b, "a multiplied by b.", "2 * 3", "6").WithKernel(ScalarTimesKernel),
    GameOperator(S, "/", 7, ScalarDivide, S, S, a, b, "a divided by b.", "6 / 3", "2").WithKernel(ScalarDivideKernel),
    GameOperator(S, "%", 7, ScalarRemainder, S, S, a, b,
                 "The remainder of a divided by b. Note that the remainder is calculated in the real domain.",
                 "4.5 % 3", "1.5").WithKernel(ScalarRemainderKernel),
    GameOperator(S, "mod", 7, ScalarRemainder, S, S, a, b,
                 "The remainder of a divided by b. Note that the remainder is calculated in the real domain.",
                 "4.5 mod 3", "1.5").WithKernel(ScalarRemainderKernel),
    GameOperator(S, "atan2", 7, ScalarAtan2, S, S, "x", "y",
                 "Returns the arctangens of x/y. The returned value is in degrees, in the range from -180 to +180, "
                 "using the signs of both parameters to determine the quadrant of the returned value.",
                 "5 atan2 3", "59.0362"),
    GameOperator(S, "+", 6, ScalarPlus, S, S, a, b, "a plus b.", "1 + 2", "3").WithKernel(ScalarPlusKernel),
    GameOperator(S, "-", 6, ScalarMinus, S, S, a, b, "a minus b.", "3 - 1", "2").WithKernel(ScalarMinusKernel),
    GameOperator(B, ">=", 3, ScalarGreaterEqual, S, S, a, b, "a greater than or equal to b.", "2 >= 1", "true").WithKernel(ScalarGreaterEqualKernel),
    GameOperator(B, "<=", 3, ScalarLessEqual, S, S, a, b, "a less than or equal to b.", "2 <= 1", "false").WithKernel(ScalarLessEqualKernel),
    GameOperator(B, ">", 3, ScalarGreater, S, S, a, b, "a greater than b.", "2 > 1", "true").WithKernel(ScalarGreaterKernel),
    GameOperator(B, "<", 3, ScalarLess, S, S, a, b, "a less than b.", "2 < 1", "false").WithKernel(ScalarLessKernel),
    GameOperator(B, "==", 3, ScalarEqual, S, S, a, b, "a equal to b.", "1 == 1", "true").WithKernel(ScalarEqualKernel),
    GameOperator(B, "!=", 3, ScalarNotEqual, S, S, a, b, "a not equal to b.", "1 != 1", "false").WithKernel(ScalarNotEqualKernel),
    GameOperator(B, "==", 3, StringEqual, T, T, a, b, "The texts are equal, ignoring case.",
                 "\"abc\" == \"ABC\"", "true"),
    GameOperator(B, "!=", 3, StringNotEqual, T, T, a, b, "The texts differ, ignoring case.",
                 "\"abc\" != \"ABC\"", "false"),
    GameOperator(T, "+", 6, StringPlus, T, T, "stringA", "stringB", "The texts joined.", "\"ab\" + \"c\"",
                 "\"abc\""),
    GameOperator(A, "+", 6, ArrayPlus, A, A, "arrayA", "arrayB", "The items of both arrays, in order.",
                 "[0, 1, 2] + [1, 2, 3]", "[0, 1, 2, 1, 2, 3]"),
    GameOperator(A, "-", 6, ArrayMinus, A, A, "arrayA", "arrayB",
                 "The items of arrayA that are equal to no item of arrayB.", "[0, 1, 2, 4, 0, 1, 2, 3, 4, 5] - [1, 2, 3]",
                 "[0, 4, 0, 4, 5]"),
    GameOperator(B, "&&", 2, BoolAnd, B, B, a, b, "a and b.", "true && false", "false"),
    GameOperator(B, "and", 2, BoolAnd, B, B, a, b, "a and b.", "true and false", "false"),
    GameOperator(B, "||", 1, BoolOr, B, B, a, b, "a or b.", "true || false", "true"),
    GameOperator(B, "or", 1, BoolOr, B, B, a, b, "a or b.", "true or false", "true"),
    GameOperator(GameVoid, "select", 4, ArraySelect, A, S, "array", "index",
                 "The item at the index; the first item has the index 0.", "[1, 2, 3] select 1", "2"),
    GameOperator(GameVoid, "select", 4, ArraySelect, A, B, "array", "index",
                 "The item 0 when the index is false, the item 1 when it is true.", "[1, 2] select true", "2"),
    GameOperator(GameNothing, "set", 4, ArraySet, A, A, "array", "element",
                 "Changes an item of the array.\r\nThe array grows when the index lies past its end.",
                 "a set [3, 7]", "", "1.75"),
    GameOperator(GameNothing, "resize", 4, ArrayResize, A, S, "array", "count",
                 "Changes the number of items of the array.", "a resize 2", "", "1.75"),
    GameOperator(S, "count", 4, FlowCount, C, A, "condition", "array",
                 "Counts the items for which the condition holds.\r\nThe item is _x.", "{_x > 1} count [0,1,2,3]",
                 "2"),
    GameOperator(GameNothing, "forEach", 4, FlowForEach, C, A, "command", "array",
                 "Runs the command for every item.\r\nThe item is _x.", "{a = a + _x} forEach [1,2,3]"),
    GameOperator(B, "in", 4, ArrayIn, GameVoid, A, "x", "array", "Whether the array holds x.", "1 in [0, 1, 2]",
                 "true"),
    GameOperator(S, "find", 4, ArrayFind, A, GameVoid, "array", "x",
                 "The index of the first item equal to x, else -1.", "[0, 1, 2] find 1", "1", "2.92"),
    GameOperator(GameAny, "then", 4, FlowThenCode, GameIf, C, "if", "codeToExecute",
                 "Runs the code when the <t>if</t> condition holds.", "if (a>b) then {c=0}", "", "1.85")
      .WithKernel(FlowThenCodeKernel),
    GameOperator(GameAny, "then", 4, FlowThenArray, GameIf, A, "if", "else",
                 "Runs the first code of the array when the <t>if</t> condition holds, else the second.",
                 "if (a>b) then [{c=0},{c=1}]", "", "1.85")
      .WithKernel(FlowThenArrayKernel),
    GameOperator(A, "else", 5, FlowElse, C, C, "ifCode", "elseCode",
                 "Constructs an array that can be processed by <f>then</f>.", "if (a>b) then {c=0} else {c=1}", "",
                 "1.85")
      .WithKernel(FlowElseKernel),
    GameOperator(GameNothing, "do", 4, FlowWhileDo, GameWhile, C, "while", "code",
                 "Runs the code while the condition holds.", "while {a>b} do {a=a+1}", "", "1.85"),
    GameOperator(GameNothing, "do", 4, IntroWithDo, GameWith, C, "with", "code",
                 "Runs the code with the given global namespace.", "with uiNamespace do {x = 1}", "", "5501"),
    GameOperator(GameAny, "exitWith", 4, FlowExitWith, GameIf, C, "if", "code",
                 "Runs the code and leaves the current scope when the condition holds.", "if (a>b) exitWith {c=0}",
                 "The value of the code ends the scope.", "2"),
    GameOperator(GameAny, "call", 4, FlowCallWithArgs, GameVoid, C, "pars", "body",
                 "Runs the code with the arguments in _this.", "[1, 2] call {(_this select 0) + (_this select 1)}",
                 "3", "1.85")
      .WithKernel(FlowCallWithArgsKernel),
    GameOperator(GameFor, "from", 4, FlowFrom, GameFor, S, "for \"_var\"", "b", "The start of a for loop.",
                 "for \"_x\" from 1 to 10 do {a = a + _x}"),
    GameOperator(GameFor, "to", 4, FlowTo, GameFor, S, "for \"_var\" from a", "b", "The end of a for loop.",
                 "for \"_x\" from 1 to 10 do {a = a + _x}"),
    GameOperator(GameFor, "step", 4, FlowStep, GameFor, S, "for \"_var\" from a to b", "step",
                 "The step of a for loop.", "for \"_x\" from 1 to 10 step 2 do {a = a + _x}"),
    GameOperator(GameAny, "do", 4, FlowForDo, GameFor, C, "forCommand", "code", "Runs the body of a for loop.",
                 "for \"_x\" from 1 to 10 do {a = a + _x}"),
    GameOperator(GameNothing, ":", 4, FlowColon, GameSwitch, C, a, b, "The code of a matching case.",
                 "case 1: {y = 1}"),
    GameOperator(GameAny, "do", 4, FlowSwitchDo, GameSwitch, C, "switch", "block", "Runs a switch block.",
                 "switch (x) do {case 1: {y = 1}; default {y = 0}}"),
    GameOperator(GameAny, "catch", 4, FlowCatch, GameException, C, "try-Block", "code",
                 "Runs the code when the try block threw a value; the value is _exception.",
                 "try {throw \"x\"} catch {y = _exception}"),
    GameOperator(S, "min", 6, ScalarMin, S, S, a, b, "The smaller of a and b.", "3 min 2", "2").WithKernel(ScalarMinKernel),
    GameOperator(S, "max", 6, ScalarMax, S, S, a, b, "The greater of a and b.", "3 max 2", "3").WithKernel(ScalarMaxKernel),
    GameOperator(GameNothing, "setVariable", 4, IntroSetVariable, GameNamespace, A, "namespace", "[name, value]",
                 "Sets a variable of the namespace.", "uiNamespace setVariable [\"x\", 1]", "", "5501"),
    GameOperator(GameVoid, "getVariable", 4, IntroGetVariable, GameNamespace, T, "namespace", "name",
                 "The value of a variable of the namespace.", "uiNamespace getVariable \"x\"", "", "5501"),
  });
}

// The three tables, built together on first use: interning their names and
// help texts is most of what the language costs a program that never
// evaluates, and such a program (a conversion) never builds them.
struct CoreTables
{
  // The rows are held by value, inside the static object that Tables returns, so the spans handed
  // out point directly into these arrays. The elements are default constructed first and assigned
  // by the constructor body, which is why a row type needs both a default constructor and copy
  // assignment.
  GameNular nulars[CoreNularCount];
  // The length is part of the type and has to be the same constant that FillFunctions and
  // CoreFunctionTable name. A mismatch between them stops the build, whereas a mismatch with the
  // number of listed rows does not.
  GameFunction functions[CoreFunctionCount];
  // Binary forms only. "count", "call", "+" and "-" also have forms with one operand, and those
  // rows stand in the functions array, so a change to such a name may concern both tables.
  GameOperator operators[CoreOperatorCount];

  // Runs while the static in Tables is being initialised. Nothing called from here, such as a row
  // constructor or the interning of a name, may ask for one of the core tables: that would enter
  // the same initialisation again on the same thread, which the language leaves undefined.
  CoreTables()
  {
    // The three fills are independent, as each writes just the array it is given, so their order
    // does not matter. The arrays can be written here because the object becomes const only once
    // its constructor has finished.
    FillNulars(nulars);
    // Kernels are attached by address or by value as the row is built, before a caller can see the
    // table.
    FillFunctions(functions);
    // After this call the tables are complete. No later step adds rows, so a new core built-in
    // needs its row in one of the three lists and a higher count.
    FillOperators(operators);
  }
};

// A local static: the first caller builds it, on any thread, once, and
// callers at the same moment wait for it.
const CoreTables &Tables()
{
  // Const, so callers share one set of rows that they can read but not change through this
  // reference. If the constructor throws, the object counts as not built and the next call tries
  // again.
  static const CoreTables tables;
  // Returns a reference and not a copy: the accessors below make spans over the arrays, and a span
  // over a temporary copy would dangle as soon as the accessor returned.
  return tables;
}
} // namespace

// The span has a fixed extent, taken from the array type, so its length is checked when the code
// is compiled. It owns nothing and stays valid until static objects are destroyed at program exit.
// Asking for this small table alone still builds the other two.
std::span<const GameNular, CoreNularCount> CoreNularTable() { return Tables().nulars; }
// Rows appear in the order of the list in FillFunctions, so inserting one in the middle shifts the
// index of those after it. Code that keeps positions in this span depends on that order; a pointer
// to a row stays good because the array never moves.
std::span<const GameFunction, CoreFunctionCount> CoreFunctionTable() { return Tables().functions; }
// Whichever of the three accessors is called first pays for the construction; afterwards a call
// costs little more than the check that the static exists.
std::span<const GameOperator, CoreOperatorCount> CoreOperatorTable() { return Tables().operators; }
