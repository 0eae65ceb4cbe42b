// The evaluator hook of config files and its default, and the config files'
// own localisation hook.
#include "engine/ParamFile/evaluator.h"
#include "essentials/appFrame.h"

Evaluator *EvaluatorFunctions::CreateEvaluator(void *, void *) { return new Evaluator; }

static EvaluatorFunctions DefaultEvaluatorFunctions;
EvaluatorFunctions *EvaluatorFunctionsHook = &DefaultEvaluatorFunctions;

static LocalizeStringFunctions DefaultParamLocalizeStringFunctions;
LocalizeStringFunctions *ParamLocalizeStringFunctionsHook = &DefaultParamLocalizeStringFunctions;
