#pragma once
#include "img/Picture/readyCount.h"

// How many leading bytes of a buffer that one thread fills are final, so that
// another thread can read them while the rest is still being made.
class BytesReady : public ReadyCount
{
};
