#pragma once
#include <string>

// The temporary folder of the running test program (testTemp.cpp, built into
// every test program): TMPDIR while it runs, removed with its content when
// it ends.
const std::string &TestTempFolder();

// A fresh folder in parent, named prefix and six random characters; aborts
// when none can be made.
std::string MakeFolder(const std::string &parent, const char *prefix);
