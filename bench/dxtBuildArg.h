#pragma once
// The DXT search build named on a benchmark's command line.
#include <cstdio>
#include <string>
#include "img/Picture/dxtVectorBuild.h"

// Runs the DXT searches in the build named "baseline", "avx2" or "avx512";
// false, with a message from program, for a name not known or a build the
// processor lacks.
inline bool UseDXTBuildNamed(const char *program, const std::string &name)
{
  const DXTVectorBuild build = name == "baseline" ? DXTVectorBuild::Baseline
                               : name == "avx2"   ? DXTVectorBuild::Avx2
                                                  : DXTVectorBuild::Avx512;
  if ((name != "baseline" && name != "avx2" && name != "avx512") || !UseDXTVectorBuild(build))
  {
    std::fprintf(stderr, "%s: build %s not known or not supported here\n", program, name.c_str());
    return false;
  }
  return true;
}
