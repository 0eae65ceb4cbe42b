#pragma once
#include <utility>

// In-place sort with an explicit stack of at most 30 ranges (no recursion).
// compare(const T*, const T*) answers negative, 0 or positive.
template <class T, class Compare>
void QSort(T *items, int count, Compare compare)
{
  if (count < 2) return;
  using std::swap;
  int loStack[30], hiStack[30];
  int sp = 0;
  int lo = 0, hi = count - 1;
  for (;;)
  {
    int size = hi - lo + 1;
    if (size <= 8)
    {
      // Selection sort: move the largest to the end.
      for (int h = hi; h > lo; --h)
      {
        int max = lo;
        for (int p = lo + 1; p <= h; ++p)
          if (compare(&items[p], &items[max]) > 0) max = p;
        if (max != h) swap(items[max], items[h]);
      }
    }
    else
    {
      int mid = lo + size / 2;
      if (mid != lo) swap(items[mid], items[lo]);
      int l = lo, r = hi + 1;
      for (;;)
      {
        do ++l; while (l <= hi && compare(&items[l], &items[lo]) <= 0);
        do --r; while (r > lo && compare(&items[r], &items[lo]) >= 0);
        if (r < l) break;
        swap(items[l], items[r]);
      }
      if (r != lo) swap(items[lo], items[r]);
      // Push the larger part, go on with the smaller one.
      if (r - 1 - lo < hi - l)
      {
        if (l < hi) { loStack[sp] = l; hiStack[sp] = hi; ++sp; }
        if (lo < r - 1) { hi = r - 1; continue; }
      }
      else
      {
        if (lo < r - 1) { loStack[sp] = lo; hiStack[sp] = r - 1; ++sp; }
        if (l < hi) { lo = l; continue; }
      }
    }
    if (sp == 0) return;
    --sp;
    lo = loStack[sp];
    hi = hiStack[sp];
  }
}
