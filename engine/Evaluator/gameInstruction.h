#pragma once
#include "essentials/Containers/array.h"
#include "essentials/Containers/refCount.h"

// One compiled instruction; compiled code is a list of them in postfix
// order. The instruction kinds derive from this class.
class GameInstruction : public RefCount
{
};

using GameInstructionList = AutoArray<Ref<GameInstruction>>;
