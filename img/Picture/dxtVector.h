#pragma once
// Shared by the DXT block searches, which are built for several instruction
// sets (dxtVectorBuild.h): everything a search calls is inlined into each
// build, so that all of it is compiled for that build's instructions.

#define DXT_INLINE inline __attribute__((always_inline))
