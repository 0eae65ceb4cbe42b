#pragma once
#include <cstdint>
#include "essentials/Containers/unclearedStorage.h"

// The bytes of one level as they are made and packed: written in full
// before they are read, so not cleared when they are sized.
using LevelBytes = UnclearedVector<uint8_t>;
