#pragma once
#include "engine/Evaluator/callStackItem.h"
#include "engine/Evaluator/vmContext.h"

class ClassEntry;
class ParamArchive;

// Loading: the frame that "typeName" and "parent" describe, made on the
// state's current machine; null when either is missing or wrong.
CallStackItem *CreateCallStackItemFromArchive(ParamArchive &ar);

// Loads a saved machine in both passes: pass 1 over pass1Root builds the
// frames and values, pass 2 over pass2Root (the same tree) walks them again
// and binds the namespaces of "with" frames. Both roots are taken over. The
// result is 0 or the archive's error code of the first failing pass.
int LoadVMContext(GameState &state, VMContext &vm, ClassEntry *pass1Root, ClassEntry *pass2Root);
