/*
 * Packs bytes into groups of up to eight items behind a flag byte, an item being a literal or a
 * distance and length pair, and ends with a four-byte sum of the input. LzssReferencePack slides a
 * 4096-byte ring over the data; Insert adds the key at a position to Model's trees and leaves the
 * best match in matchPosition and matchLength for the next item. Delete has to take a position out
 * before its ring byte is overwritten, because the trees are ordered by those bytes.
 */
#include "tests/qstream/lzssReference.h"
#include <cstdint>
#include <cstring>
#include <memory>

namespace
{
constexpr int N = 4096;        // window
constexpr int F = 18;          // longest match
constexpr int Threshold = 2;   // longer matches are written as pairs
constexpr int Nil = N;         // no node

struct Model
{
  // The first 17 bytes are repeated behind the end, so the 18-byte key at position 4095 reads up
  // to index 4112 without wrapping.
  unsigned char ring[N + F - 1] = {};
  int left[N + 1], right[N + 257], parent[N + 1];
  int matchPosition = 0, matchLength = 0;

  Model()
  {
    for (int i = 0; i < N + 257; ++i) right[i] = Nil;
    for (int i = 0; i <= N; ++i) left[i] = parent[i] = Nil;
  }

  void Insert(int r)
  {
    const unsigned char *key = &ring[r];
    // The tree's root hangs on the right of slot 4097 + key[0], hence cmp starts at 1. Keys in one
    // tree share that byte, so comparing starts at the second.
    int cmp = 1, p = N + 1 + key[0];
    left[r] = right[r] = Nil;
    matchLength = 0;
    for (;;)
    {
      int *child = cmp >= 0 ? right : left;
      if (child[p] == Nil)
      {
        child[p] = r;
        parent[r] = p;
        return;
      }
      p = child[p];
      int i = 1;
      while (i < F && (cmp = key[i] - ring[p + i]) == 0) ++i;
      // Only a longer match replaces the best one; of equals the first met stays.
      if (i > matchLength)
      {
        matchPosition = p;
        matchLength = i;
        if (i >= F) break;
      }
    }
    parent[r] = parent[p];
    left[r] = left[p];
    right[r] = right[p];
    parent[left[p]] = r;
    parent[right[p]] = r;
    if (right[parent[p]] == p)
      right[parent[p]] = r;
    else
      left[parent[p]] = r;
    parent[p] = Nil;
  }

  void Delete(int p)
  {
    if (parent[p] == Nil) return;
    int q;
    if (right[p] == Nil)
      q = left[p];
    else if (left[p] == Nil)
      q = right[p];
    else
    {
      q = left[p];
      if (right[q] != Nil)
      {
        while (right[q] != Nil) q = right[q];
        right[parent[q]] = left[q];
        parent[left[q]] = parent[q];
        left[q] = left[p];
        parent[left[p]] = q;
      }
      right[q] = right[p];
      parent[right[p]] = q;
    }
    parent[q] = parent[p];
    if (right[parent[p]] == p)
      right[parent[p]] = q;
    else
      left[parent[p]] = q;
    parent[p] = Nil;
  }
};
} // namespace

std::vector<unsigned char> LzssReferencePack(const std::vector<unsigned char> &data)
{
  std::vector<unsigned char> out;
  if (data.empty()) return out;
  auto m = std::make_unique<Model>();
  size_t next = 0;
  uint32_t sum = 0;
  auto take = [&] {
    unsigned char c = data[next++];
    sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    return c;
  };
  int s = 0, r = N - F;
  memset(m->ring, ' ', static_cast<size_t>(r));
  int len = 0;
  for (; len < F && next < data.size(); ++len) m->ring[r + len] = take();
  for (int i = 1; i <= F; ++i) m->Insert(r - i);
  m->Insert(r);

  unsigned char group[17];
  int used = 1;
  unsigned mask = 1;
  group[0] = 0;
  do
  {
    if (m->matchLength > len) m->matchLength = len;
    if (m->matchLength <= Threshold)
    {
      m->matchLength = 1;
      group[0] |= static_cast<unsigned char>(mask);
      group[used++] = m->ring[r];
    }
    else
    {
      // Distance 300 (0x12C) with length 5 is written as 0x2C, 0x12: low byte, then the top four
      // bits over length less 3.
      int d = (r - m->matchPosition) & (N - 1);
      group[used++] = static_cast<unsigned char>(d);
      group[used++] = static_cast<unsigned char>(((d >> 4) & 0xF0) | (m->matchLength - (Threshold + 1)));
    }
    if ((mask <<= 1) == 0x100)
    {
      out.insert(out.end(), group, group + used);
      group[0] = 0;
      used = 1;
      mask = 1;
    }
    int last = m->matchLength, i = 0;
    for (; i < last && next < data.size(); ++i)
    {
      unsigned char c = take();
      m->Delete(s);
      m->ring[s] = c;
      if (s < F - 1) m->ring[s + N] = c;
      s = (s + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      m->Insert(r);
    }
    // Input is used up: old positions still go and the key still moves, but len shrinks until
    // nothing is left.
    while (i++ < last)
    {
      m->Delete(s);
      s = (s + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      if (--len) m->Insert(r);
    }
  } while (len > 0);
  if (used > 1) out.insert(out.end(), group, group + used);
  for (int b = 0; b < 4; ++b) out.push_back(static_cast<unsigned char>(sum >> (8 * b)));
  return out;
}
