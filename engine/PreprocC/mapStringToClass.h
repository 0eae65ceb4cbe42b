#pragma once
#include <utility>
#include "essentials/Containers/nameHashMap.h"

// How the preprocessor's symbol tables treat their items: the key is the
// symbol's name (case-sensitive), an item entered under a present name
// replaces the present item's contents, and a lookup of a missing name yields
// the symbol type's shared placeholder.
template <class T>
struct MapClassTraits
{
  static const char *GetKey(const T &item) { return item.name; }
  static void Replace(T &present, T &&item) { present.ReplaceContents(std::move(item)); }
  static const T &NotFound() { return T::Placeholder(); }
};

template <class T>
using MapStringToClass = NameHashMap<T, MapClassTraits<T>>;
