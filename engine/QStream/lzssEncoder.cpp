#include "engine/QStream/lzssEncoder.h"
#include "engine/QStream/lzssMatchTrees.h"
#include "essentials/Containers/keptSpares.h"
#include "essentials/Threads/keptThreads.h"
#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <vector>

namespace
{
constexpr int RingSize = LzssMatchTrees::RingSize;
constexpr int MaxMatch = LzssMatchTrees::MaxMatch;
constexpr int MinMatch = 3; // shortest match written as a pair
constexpr int FirstWrite = LzssMatchTrees::FirstWrite;
// The byte the window starts filled with, as an index.
constexpr unsigned char Blank = ' ';
// The steps are worked through in chunks (of LzssChunkSteps unless asked for
// fewer); the writer takes a chunk's items once every worker is through it.
// Workers run up to ChunksAhead chunks ahead of the writer, so that they wait
// for each other only when the first bytes they keep are unevenly spread over
// that many chunks.
constexpr int ChunksAhead = 8;
using Match = LzssMatchTrees::Match;

// Step k (1 to size) deletes window position k - 1, stores input byte k + 17
// there when there is one, and inserts the position of input byte k when
// there is one. Step 0 sets the window up and inserts the 18 positions before
// the first byte, then that of the first byte. A position's first byte is
// that of the input byte KeyLife steps before, or a blank before the first.
constexpr int KeyLife = RingSize - MaxMatch + 1;

struct Job
{
  const unsigned char *in;
  int size;
  int chunkSteps;
  int chunks;
  uint8_t worker[256]; // which worker keeps the tree of each first byte
};

// Room for a worker's matches, ChunksAhead chunks of them. Rooms are kept
// for later packings, up to a few a core.
constexpr size_t MatchRoomSize = size_t{ChunksAhead} * LzssChunkSteps;
using MatchRoom = std::unique_ptr<Match[]>;

KeptSpares<MatchRoom> &MatchRooms()
{
  static auto *rooms = new KeptSpares<MatchRoom>(4 * static_cast<size_t>(KeptThreads::Count(0)));
  return *rooms;
}

MatchRoom TakeMatchRoom()
{
  MatchRoom room = MatchRooms().Take();
  return room ? std::move(room) : MatchRoom(new Match[MatchRoomSize]);
}

// One worker: the whole window, but only the trees of its first bytes. It
// does their inserts and deletes and brings the window up to date before
// each.
class GroupWorker
{
  const Job &_job;
  bool _mine[256];
  bool _allMine;
  LzssMatchTrees _trees;
  int _stored = MaxMatch; // input bytes stored in the window so far
  static constexpr int OpSteps = 4096;
  uint32_t _ops[2 * OpSteps + 1]; // 2k: the delete of step k, 2k + 1: its insert
  // The matches of the inserts into own trees, in step order: a chunk's in
  // slot chunk modulo ChunksAhead.
  std::unique_ptr<Match[]> _results;

  // The insert of step k, its key read from the input while it lies there
  // whole.
  Match Insert(int k)
  {
    const int r = (FirstWrite + k) & (RingSize - 1);
    return k + MaxMatch <= _job.size ? _trees.Insert(r, _job.in + k) : _trees.Insert(r);
  }

  void StoreUpTo(int end)
  {
    end = std::min(end, _job.size);
    if (end > _stored) _trees.Store(_job.in, _stored, end);
    _stored = std::max(_stored, end);
  }

public:
  GroupWorker(const Job &job, int index)
    : _job(job), _trees(job.in, job.size), _results(TakeMatchRoom())
  {
    for (int c = 0; c < 256; ++c) _mine[c] = job.worker[c] == index;
    _allMine = std::all_of(_mine, _mine + 256, [](bool m) { return m; });
  }
  ~GroupWorker() { MatchRooms().Give(std::move(_results)); }
  GroupWorker(const GroupWorker &) = delete;
  GroupWorker &operator=(const GroupWorker &) = delete;

  void Run(int chunk)
  {
    const int first = chunk * _job.chunkSteps;
    const int end = std::min(first + _job.chunkSteps, _job.size + 1);
    Match *results = Slot(chunk);
    int k = first;
    if (k == 0)
    {
      if (_mine[Blank])
        for (int i = 1; i <= MaxMatch; ++i) _trees.Insert(FirstWrite - i);
      if (_mine[_job.in[0]]) *results++ = _trees.Insert(FirstWrite);
      k = 1;
    }
    for (; k < end; k += OpSteps) Work(k, std::min(end, k + OpSteps), results);
  }

  // The matches of the chunk's inserts into own trees, in step order (with
  // every tree: by step).
  const Match *Results(int chunk) const { return Slot(chunk); }

  std::atomic<int> done{0}; // chunks worked through (on a helper thread)

private:
  Match *Slot(int chunk) const { return &_results[static_cast<size_t>(chunk % ChunksAhead) * _job.chunkSteps]; }
  // Steps k to end - 1. A worker that keeps only some trees first picks its
  // ops out, without a branch for each step, then does them in order. Only
  // inserts read the window: it is brought up to date before each.
  void Work(int k, int end, Match *&results)
  {
    if (_allMine)
    {
      // Every op is this worker's: the steps one after the other.
      for (; k < end; ++k)
      {
        _trees.Delete((k - 1) & (RingSize - 1));
        StoreUpTo(k + MaxMatch);
        if (k < _job.size) *results++ = Insert(k);
      }
      return;
    }
    uint32_t *ops = _ops;
    int count = 0;
    for (; k < end; ++k)
    {
      ops[count] = static_cast<uint32_t>(2 * k);
      count += _mine[k < KeyLife ? Blank : _job.in[k - KeyLife]];
      ops[count] = static_cast<uint32_t>(2 * k + 1);
      count += k < _job.size && _mine[_job.in[k < _job.size ? k : 0]];
    }
    for (int i = 0; i < count; ++i)
    {
      const int step = static_cast<int>(ops[i] >> 1);
      if (ops[i] & 1)
      {
        StoreUpTo(step + MaxMatch);
        *results++ = Insert(step);
      }
      else _trees.Delete((step - 1) & (RingSize - 1));
    }
  }
};

// Writes the items from the recorded matches, in groups of a flag byte and
// up to 8 items, collected and handed to the stream in large writes.
class ItemWriter
{
  QOStream &_out;
  const Job &_job;
  int _next = 0; // input byte the next item starts at
  unsigned char _buf[65536];
  unsigned char *_end = _buf;
  unsigned char *_flags = nullptr; // of the group being filled
  unsigned _mask = 0x100;

  void Flush()
  {
    if (_end > _buf) _out.Write(reinterpret_cast<const char *>(_buf), static_cast<int>(_end - _buf));
    _end = _buf;
  }

public:
  ItemWriter(QOStream &out, const Job &job) : _out(out), _job(job) {}
  ItemWriter(const ItemWriter &) = delete;
  ItemWriter &operator=(const ItemWriter &) = delete;

  // Items starting in the given chunk; matches[i] is that of its step i.
  void Write(int chunk, const Match *matches)
  {
    const int first = chunk * _job.chunkSteps;
    const int end = std::min(first + _job.chunkSteps, _job.size);
    const unsigned char *in = _job.in;
    while (_next < end)
    {
      if (_mask == 0x100)
      {
        if (_end - _buf > static_cast<long>(sizeof _buf) - 17) Flush();
        _flags = _end++;
        *_flags = 0;
        _mask = 1;
      }
      const Match m = matches[_next - first];
      int length = std::min<int>(m.length, _job.size - _next);
      if (length < MinMatch)
      {
        length = 1;
        *_flags |= static_cast<unsigned char>(_mask);
        *_end++ = in[_next];
      }
      else
      {
        const unsigned distance = static_cast<unsigned>(FirstWrite + _next - m.position) & (RingSize - 1);
        *_end++ = static_cast<unsigned char>(distance & 0xFF);
        *_end++ = static_cast<unsigned char>(((distance >> 4) & 0xF0) | static_cast<unsigned>(length - MinMatch));
      }
      _mask <<= 1;
      _next += length;
    }
  }

  // The checksum after the last group.
  void Finish(uint32_t sum)
  {
    if (_end - _buf > static_cast<long>(sizeof _buf) - 4) Flush();
    for (int b = 0; b < 4; ++b) *_end++ = static_cast<unsigned char>(sum >> (8 * b));
    Flush();
  }
};

// The count of each byte value in the input; four tables, so that runs of
// one value do not wait for each other's counts.
void CountBytes(const unsigned char *in, int size, uint64_t (&count)[256])
{
  uint32_t part[4][256] = {};
  // 32-bit counts hold up to 2^32 - 1: flushed well before.
  constexpr int Run = 1 << 30;
  for (int from = 0; from < size; from += Run)
  {
    const int end = std::min(size, from + Run);
    int i = from;
    for (; i + 4 <= end; i += 4)
    {
      ++part[0][in[i]];
      ++part[1][in[i + 1]];
      ++part[2][in[i + 2]];
      ++part[3][in[i + 3]];
    }
    for (; i < end; ++i) ++part[0][in[i]];
    for (int c = 0; c < 256; ++c)
    {
      count[c] += uint64_t{part[0][c]} + part[1][c] + part[2][c] + part[3][c];
      part[0][c] = part[1][c] = part[2][c] = part[3][c] = 0;
    }
  }
}

// The calling thread also writes the items, about this share of a worker's
// time; its worker gets that much less of the trees.
constexpr double WriterShare = 0.15;

// Shares the first bytes out among the workers so that each gets about as
// many inserts: the most frequent first, each to the least loaded worker.
// Worker 0, the calling thread's, starts with the writing as its load.
void ShareOut(Job &job, const uint64_t (&count)[256], int workers)
{
  int order[256];
  for (int c = 0; c < 256; ++c) order[c] = c;
  std::stable_sort(order, order + 256, [&](int a, int b) { return count[a] > count[b]; });
  std::vector<double> load(static_cast<size_t>(workers), 0);
  if (workers > 1) load[0] = WriterShare * static_cast<double>(job.size) / workers;
  for (int c : order)
  {
    const size_t least = static_cast<size_t>(std::min_element(load.begin(), load.end()) - load.begin());
    job.worker[c] = static_cast<uint8_t>(least);
    load[least] += static_cast<double>(count[c]);
  }
}

// What the calling thread and the helper threads share.
struct Crew
{
  Job job;
  std::vector<std::unique_ptr<GroupWorker>> workers;
  std::atomic<int> written{0}; // chunks whose items are written
};
} // namespace

void LzssEncode(QOStream &out, const void *data, int size, int threads, int chunkSteps)
{
  if (size <= 0) return;
  Crew crew;
  Job &job = crew.job;
  job.in = static_cast<const unsigned char *>(data);
  job.size = size;
  job.chunkSteps = std::clamp(chunkSteps, 1, LzssChunkSteps);
  job.chunks = size / job.chunkSteps + 1;

  uint64_t count[256] = {};
  CountBytes(job.in, size, count);
  // The checksum, the sum of the input as signed bytes, from the counts.
  uint32_t sum = 0;
  for (int c = 0; c < 256; ++c)
    sum += static_cast<uint32_t>(count[c] * static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(c))));
  count[Blank] += MaxMatch; // the positions before the first byte
  const int usedFirstBytes = static_cast<int>(std::count_if(count, count + 256, [](uint64_t n) { return n > 0; }));
  if (threads <= 0)
  {
    // A worker a core; no more than there are chunks, nor than leave each
    // about as much as the most frequent first byte alone gives one.
    const uint64_t most = *std::max_element(count, count + 256);
    threads = std::min(
      {KeptThreads::Count(0), job.chunks, static_cast<int>((static_cast<uint64_t>(size) + MaxMatch) / most)});
  }
  threads = std::clamp(threads, 1, usedFirstBytes);

  // Worker 0 is the calling thread's; each of the others runs on a helper
  // thread, started at once. The calling thread takes any whose thread could
  // not be had, and writes the items of each chunk once all are through it,
  // while the helpers go on with the next ones.
  const int workers = threads;
  ShareOut(job, count, workers);
  for (int t = 0; t < workers; ++t) crew.workers.push_back(std::make_unique<GroupWorker>(job, t));
  auto writer = std::make_unique<ItemWriter>(out, job);

  int started = 0;
  KeptThreads::Group helpers;
  struct WaitForHelpers
  {
    Crew &crew;
    KeptThreads::Group &helpers;
    ~WaitForHelpers()
    {
      // Should writing have failed, the helpers finish without waiting.
      crew.written.store(std::numeric_limits<int>::max());
      crew.written.notify_all();
      helpers.Wait();
    }
  } waitForHelpers{crew, helpers};
  for (int t = 1; t < workers; ++t, ++started)
    if (!helpers.Start([&crew, t] {
          GroupWorker &worker = *crew.workers[static_cast<size_t>(t)];
          for (int c = 0; c < crew.job.chunks; ++c)
          {
            // The results of chunk c take the place of those of c - ChunksAhead.
            for (int w; (w = crew.written.load()) <= c - ChunksAhead;) crew.written.wait(w);
            if (crew.written.load() == std::numeric_limits<int>::max()) break;
            worker.Run(c);
            worker.done.store(c + 1);
            worker.done.notify_all();
          }
        }))
      break;

  // Writes the chunks before upTo that every worker is through; with wait,
  // waits for them, else stops at the first that a helper is still in.
  std::unique_ptr<Match[]> merged(workers > 1 ? new Match[job.chunkSteps] : nullptr);
  std::vector<const Match *> next(static_cast<size_t>(workers));
  auto writeThrough = [&](int upTo, bool wait) {
    for (int c; (c = crew.written.load()) < upTo;)
    {
      for (int t = 1; t <= started; ++t)
      {
        GroupWorker &worker = *crew.workers[static_cast<size_t>(t)];
        for (int d; (d = worker.done.load()) <= c;)
        {
          if (!wait) return;
          worker.done.wait(d);
        }
      }
      if (workers == 1) writer->Write(c, crew.workers[0]->Results(c));
      else
      {
        // The workers' matches by step, picked from their lists.
        for (int t = 0; t < workers; ++t)
          next[static_cast<size_t>(t)] = crew.workers[static_cast<size_t>(t)]->Results(c);
        const int first = c * job.chunkSteps, end = std::min(first + job.chunkSteps, size);
        for (int k = first; k < end; ++k) merged[k - first] = *next[job.worker[job.in[k]]]++;
        writer->Write(c, merged.get());
      }
      crew.written.store(c + 1);
      crew.written.notify_all();
    }
  };
  for (int c = 0; c < job.chunks; ++c)
  {
    // Own results of chunk c take the place of those of c - ChunksAhead.
    writeThrough(c - ChunksAhead + 1, true);
    crew.workers[0]->Run(c);
    for (int t = started + 1; t < workers; ++t) crew.workers[static_cast<size_t>(t)]->Run(c);
    writeThrough(c + 1, false);
  }
  writeThrough(job.chunks, true);
  writer->Finish(sum);
}
