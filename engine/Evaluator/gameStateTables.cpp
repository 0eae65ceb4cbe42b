// The engine's tables of functions, binary operators and nular operators,
// and the frame kinds it can re-create.
#include "engine/Evaluator/gameState.h"
#include "engine/Evaluator/vmContext.h"
#include "essentials/appFrame.h"
#include "essentials/Memory/memoryBudget.h"

namespace
{
// The empty groups are the process's, made on the first lookup of a missing
// name: charged to no evaluation's budget, although one may make them.
template <class Group>
Ref<Group> MadeUncharged()
{
  MemoryBudgetPause uncharged;
  return Ref<Group>(new Group);
}
const Ref<GameFunctionGroup> &EmptyFunctionGroup()
{
  // Built on the first call, so a lookup made during static initialisation also finds it ready.
  static const Ref<GameFunctionGroup> empty = MadeUncharged<GameFunctionGroup>();
  return empty;
}
const Ref<GameOperatorGroup> &EmptyOperatorGroup()
{
  static const Ref<GameOperatorGroup> empty = MadeUncharged<GameOperatorGroup>();
  return empty;
}
const GameNular &EmptyNular()
{
  static const GameNular empty;
  return empty;
}

// A group for the row's lower-case name, made when there is none.
template <class Group, class Table, class Row>
Group &GroupFor(Table &table, const Row &row)
{
  // Names that differ only in case share a group, which keeps the spelling of the first row: Foo,
  // then FOO, stays Foo.
  if (Ref<Group> *present = table.Find(row._lowerName.Data())) return **present;
  Ref<Group> group(new Group);
  group->_name = row._name;
  group->_lowerName = row._lowerName;
  // Taken before the move gives the pointer away; the table's reference then keeps the object
  // alive.
  Group &made = *group;
  table.Add(std::move(group));
  return made;
}
} // namespace

const Ref<GameFunctionGroup> &GameFunctionGroupTraits::NotFound() { return EmptyFunctionGroup(); }
const Ref<GameOperatorGroup> &GameOperatorGroupTraits::NotFound() { return EmptyOperatorGroup(); }
const GameNular &GameNularTraits::NotFound() { return EmptyNular(); }

// Drops every row, whoever registered it, and refills only the frame kinds, with the creators
// listed by CallStackItemFactories. Functions, operators and nulars must be registered again
// afterwards, as Init does.
void GameState::ResetTables()
{
  RegisterCoreOnFirstUse();
  _functions.Reset();
  _operators.Reset();
  _nulars.Reset();
  _callStackFactories.Clear();
  for (const CallStackItemFactory &record : CallStackItemFactories()) _callStackFactories.Add(record);
}

void GameState::NewFunction(const GameFunction &row)
{
  RegisterCoreOnFirstUse();
  GameFunctionGroup &group = GroupFor<GameFunctionGroup>(_functions, row);
  int i = group.AddRow(row);
  group._overloads[i]._lowerName = RStringB(group._lowerName);
}

void GameState::NewOperator(const GameOperator &row)
{
  RegisterCoreOnFirstUse();
  GameOperatorGroup &group = GroupFor<GameOperatorGroup>(_operators, row);
  // The first row fixes the group's priority; a later overload with another priority leaves it
  // unchanged.
  if (group._overloads.IsEmpty()) group._priority = row._priority;
  int i = group.AddRow(row);
  group._overloads[i]._lowerName = RStringB(group._lowerName);
}

void GameState::NewNularOperator(const GameNular &row)
{
  RegisterCoreOnFirstUse();
  // Nulars have no overloads: a second row with the same name is dropped without a report.
  if (!_nulars.Find(row._lowerName.Data())) _nulars.Add(row);
}

// Does not return null for an unknown name: Get then hands out the shared empty group, so callers
// can loop over _overloads without a test. FindNular differs and gives null.
const GameFunctionGroup *GameState::FindFunction(const NameKey &lowerName) const
{
  RegisterCoreOnFirstUse();
  return _functions.Get(lowerName).GetRef();
}

const GameOperatorGroup *GameState::FindOperator(const NameKey &lowerName) const
{
  RegisterCoreOnFirstUse();
  return _operators.Get(lowerName).GetRef();
}

const GameNular *GameState::FindNular(const NameKey &lowerName) const
{
  RegisterCoreOnFirstUse();
  return _nulars.Find(lowerName);
}

// Joins what the overloads accept on each side, which loses the pairing between sides;
// OperandTypeError falls back to EvalGen when both operands fit on their own. For an unknown name
// both accepted sets stay empty.
void GameState::OperatorTypeError(const SourceDocPos &position, const char *name, const GameType &left,
                                  const GameType &right)
{
  GameType leftAccepted, rightAccepted;
  for (const GameOperator &op : FindOperator(name)->_overloads)
  {
    leftAccepted |= op._callback->GetLeftType();
    rightAccepted |= op._callback->GetRightType();
  }
  OperandTypeError(position, name, leftAccepted, left, rightAccepted, right);
}

void GameState::FunctionTypeError(const SourceDocPos &position, const char *name, const GameType &arg)
{
  GameType accepted;
  for (const GameFunction &f : FindFunction(name)->_overloads) accepted |= f._callback->GetArgType();
  ArgumentTypeError(position, name, accepted, arg);
}

// Replaces the creator of a known kind only; an unknown kind is not added and gives false.
bool GameState::RegisterCallStackItemFactory(const char *kindName, CallStackItemFactory::Create create)
{
  RegisterCoreOnFirstUse();
  for (CallStackItemFactory &record : _callStackFactories)
    if (record._kindName == kindName)
    {
      record._create = create;
      return true;
    }
  return false;
}

CallStackItem *GameState::CreateCallStackItem(const char *kindName, int parentIndex)
{
  RegisterCoreOnFirstUse();
  for (const CallStackItemFactory &record : _callStackFactories)
  {
    if (!(record._kindName == kindName) || !record._create) continue;
    CallStackItem *parent = nullptr;
    // A negative index means no parent, and the creator gets null for both the parent and its
    // variables.
    if (parentIndex >= 0)
    {
      // A loaded parent index is outside input.
      if (!_vmContext || parentIndex >= _vmContext->_callStack.Size())
      {
        LogError("Call stack item parent %d out of range", parentIndex);
        return nullptr;
      }
      parent = _vmContext->_callStack[parentIndex];
    }
    return record._create(parent, parent ? &parent->_vars : nullptr, *this);
  }
  LogError("Unknown call stack item type: %s", kindName);
  return nullptr;
}
