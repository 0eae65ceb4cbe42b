/*
 * Covers the class entries that have no usable contents, with a different failure for each kind. A
 * declaration or deletion reports a structure error and answers zero or the error entry; the
 * shared error entry logs attempts to change it and stays as it was; a placeholder treats use of
 * its unloaded data as a program failure. Answering the error entry lets a caller go on using the
 * result of a failed lookup.
 */
#include "engine/ParamFile/paramClass.h"
#include "essentials/appFrame.h"

// --- declarations and deletions: no entries of their own

static void ReportNotDefined(const ParamEntry &entry)
{
  ReportErrorCode(LSBadStructure, "class '%s' is not defined", entry.GetContext().Data());
}

static ParamEntryHandle ReportNotDefinedAccess(const ParamEntry &entry, const char *name)
{
  ReportErrorCode(LSBadStructure, "class '%s' is not defined ('%s' accessed)", entry.GetContext().Data(), name);
  return ErrorHandle();
}

int ParamClassUndefined::GetEntryCount() const
{
  ReportNotDefined(*this);
  return 0;
}

ParamEntryHandle ParamClassUndefined::GetEntry(int)
{
  ReportNotDefined(*this);
  return ErrorHandle();
}

ParamEntryHandle ParamClassUndefined::GetEntryByName(const char *name) { return ReportNotDefinedAccess(*this, name); }

// --- the shared error entry

ParamEntryError &GetParamEntryError()
{
  // Built on the first call, so lookups made from static initializers elsewhere find it ready.
  static ParamEntryError error;
  return error;
}

ParamEntryHandle ErrorHandle()
{
  ParamEntryError &error = GetParamEntryError();
  return ParamEntryHandle(&error, &error);
}

void ParamEntryError::Refuse(const char *name) const
{
  LogMessage("Trying to modify read-only entry %s", GetContext(name).Data());
}

void ParamEntryError::SetAccessMode(int) { Refuse(""); }
void ParamEntryError::SetAccessModeRecursive(int) { Refuse(""); }
void ParamEntryError::Add(const RStringB &name, int) { Refuse(name); }
void ParamEntryError::Add(const RStringB &name, float) { Refuse(name); }
void ParamEntryError::Add(const RStringB &name, const RStringB &) { Refuse(name); }

ParamClassPtr ParamEntryError::AddClass(const RStringB &name, bool, bool)
{
  Refuse(name);
  // A refused addition answers null, not the error entry, so the caller must test it.
  return ParamClassPtr();
}

ParamEntryHandle ParamEntryError::AddArray(const RStringB &name)
{
  Refuse(name);
  return ParamEntryHandle();
}

// --- placeholders

ParamClass *ParamClassPlaceholder::GetClassInterface()
{
  // The name is logged apart because the failure text is fixed.
  LogMessage("Getting class from %s", _name.Data());
  ParamFailure(600, "Cannot get interface of unloaded class");
  return nullptr;
}

int ParamClassPlaceholder::GetEntryCount() const
{
  ParamFailure(621, "Not implemented");
  // If the failure report returns, the base version reports once more and answers 0.
  return ParamEntry::GetEntryCount();
}

void ParamClassPlaceholder::CalculateCheckValue(CheckValueAccumulator &) { ParamFailure(616, "Not implemented"); }

void ParamClassPlaceholder::SerializeBin(::SerializeBin &) { ParamFailure(608, "Not implemented"); }
