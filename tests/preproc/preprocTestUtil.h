#pragma once
#include <map>
#include <string>
#include <vector>
#include "engine/PreprocC/preprocC.h"
#include "tests/support/testSupport.h"

// One preprocessor run over files written into a temporary folder.
struct PreprocRun
{
  bool ok = false;
  int error = 0;
  std::string output;
  std::vector<std::string> log; // engine log lines, line ends removed
};

// Writes files (name relative to the folder, '/' separated) into dir.
void WriteTree(const TempDir &dir, const std::map<std::string, std::string> &files);

// Runs the preprocessor hook on top (a path) and a FilePreprocessor for the
// error code.
PreprocRun RunPreprocFile(const std::string &top, bool lineDirectives = false,
                          const PreprocDefine *defines = nullptr, const PreprocLimits &limits = PreprocLimits());

// Preprocesses one text given as the file main.cpp of a fresh folder.
PreprocRun RunPreprocText(const std::string &text, bool lineDirectives = false,
                          const PreprocDefine *defines = nullptr, const PreprocLimits &limits = PreprocLimits());

// Replaces every "@" of a pattern by the folder path.
std::string WithFolder(const std::string &pattern, const std::string &folder);

int CountLines(const std::string &text);
