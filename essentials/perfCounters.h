#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include "essentials/Strings/rString.h"

class PerfCounter;

// One named counter of a table.
struct PerfCounterSlot
{
  char name[32] = {};  // at most 31 characters
  char group[16] = {}; // at most 15 characters
  int64_t sum = 0;
  int64_t count = 0;
  int64_t lastSum = 0;   // copied at every report
  int64_t lastCount = 0;
  int64_t scale = 1;     // divisor for display
  bool disabled = false;
  bool shown = true;
  bool starGroup = false; // the group begins with '*'
  int history[16] = {};
  int historyCount[16] = {};
};

// One timed span of the timeline.
struct PerfEvent
{
  uint32_t start = 0;    // ticks since the timeline's base time
  uint32_t duration = 0; // ticks
  int slot = -1;
  uint32_t threadId = 0;
  RString name;
};

// Where reports go: a file and/or the debugger output.
struct PerfReportSink
{
  FILE *file = nullptr;
  bool toDebugger = false;
  uint8_t writes = 0; // the file is flushed every 256 writes

  bool IsOpen() const { return file != nullptr || toDebugger; }
  void Write(const char *text);
};

// A table of counters and, optionally, a timeline of timed events.
class PerfCounters
{
  std::atomic<bool> _counting{true};
  int _framesToSkip = 5;
  bool _reporting = false;
  bool _skipDefault;
  bool _headerDue = true;
  bool _separatorDue = false;
  int _framesSinceHeader = 0;
  int _slotCapacity;
  // The slots in blocks made when their first slot is registered: a table
  // costs nothing for the slots it never uses. A slot never moves.
  static constexpr int SlotsPerBlock = 32;
  std::unique_ptr<std::atomic<PerfCounterSlot *>[]> _blocks;
  // Slots taken by registrations (a refused one counts too), and the
  // leading ones among them that are written and may be read.
  std::atomic<int> _claimedSlots{0};
  std::atomic<int> _usedSlots{0};
  int _eventCapacity;
  std::unique_ptr<PerfEvent[]> _events; // made on the first event
  std::once_flag _eventsMade;
  std::atomic<int> _usedEvents{0};
  bool _timeEveryThread = false;
  int64_t _baseTime = 0;
  PerfReportSink _sink;

  void MakeBlockOf(int index);
  PerfCounterSlot &SlotAt(int index) const
  {
    return _blocks[index / SlotsPerBlock].load(std::memory_order_acquire)[index % SlotsPerBlock];
  }
  void WriteHeader();
  void WriteRow(float fps);

public:
  // skipDefault: the table leaves the default counters out.
  PerfCounters(int slotCapacity, int eventCapacity, bool skipDefault);
  ~PerfCounters();
  PerfCounters(const PerfCounters &) = delete;
  PerfCounters &operator=(const PerfCounters &) = delete;

  // The slot of that name, registering it when new; -1 when counting is off
  // or the table is full (reported with LogError).
  int New(const char *name, const char *group, int64_t scale);
  // The slot of that name, or -1.
  int Find(const char *name) const;

  void RecordEvent(int64_t start, int64_t end, const RString &name, const PerfCounter &counter);

  // Once per frame and at exit: takes the sums over and, with reporting on,
  // writes a row (and the header when due).
  void Report(float framesPerSecond);
  // Writes the last report, stops counting, closes the sink and drops the
  // timeline. Further calls do nothing more.
  void Shutdown();

  bool IsCounting() const { return _counting.load(std::memory_order_relaxed); }
  void SetCounting(bool on) { _counting.store(on, std::memory_order_relaxed); }
  void SetReporting(bool on) { _reporting = on; }
  void SetFramesToSkip(int frames) { _framesToSkip = frames; }
  void SetTimeEveryThread(bool on) { _timeEveryThread = on; }
  bool TimeEveryThread() const { return _timeEveryThread; }
  void SetBaseTime(int64_t ticks) { _baseTime = ticks; }
  void SetReportToDebugger(bool on) { _sink.toDebugger = on; }
  // Appends the reports to a file; false when it cannot be opened.
  bool OpenReportFile(const char *path);
  // Makes the separator line go with the next report.
  void RequestSeparator() { _separatorDue = true; }

  int SlotCapacity() const { return _slotCapacity; }
  // Slots in use (never more than the capacity); only these can be read.
  int UsedSlots() const;
  PerfCounterSlot &Slot(int index) { return SlotAt(index); }
  const PerfCounterSlot &Slot(int index) const { return SlotAt(index); }
  int EventCapacity() const { return _eventCapacity; }
  int UsedEvents() const;
  const PerfEvent &Event(int index) const { return _events[index]; }
  bool SkipsDefault() const { return _skipDefault; }
};

// The frame counters (150 slots) and the timeline counters (450 slots and
// 100000 events), made before any other static.
extern PerfCounters FrameCounters;
extern PerfCounters TimelineCounters;
// Scale of timeline counters: the clock frequency / 100000 / 16.
extern int64_t PerfTickRate;
// The thread that made the statics.
extern uint32_t MainThreadId;

// A counting site: registers its slot on first use. A site that the table
// refused stays refused, so it is reported once.
class PerfCounter
{
  PerfCounters &_owner;
  const char *_name;
  const char *_group;
  int64_t _scale;
  int _slot = -1;
  bool _refused = false;

public:
  PerfCounter(PerfCounters &owner, const char *name, const char *group, int64_t scale = 1)
    : _owner(owner), _name(name), _group(group), _scale(scale)
  {
  }

  // Registers the site when not done yet; answers the slot or -1.
  int Register();
  void Add(int64_t value);
  // Registered, counting on, a named slot in a group beginning with '*'.
  bool IsEnabled() const;
  int GetSlot() const { return _slot; }
  PerfCounters &Owner() const { return _owner; }
};

// Times the scope into the timeline when asked for on the main thread, or
// always when the timeline times every thread.
class PerfScope
{
  int64_t _start = 0;
  const PerfCounter &_counter;
  bool _mainThreadTiming;
  bool _active;
  RString _name;

public:
  PerfScope(const PerfCounter &counter, bool mainThreadTiming);
  ~PerfScope();
  PerfScope(const PerfScope &) = delete;
  PerfScope &operator=(const PerfScope &) = delete;
  bool IsActive() const { return _active; }
};

// Resident memory of the process in bytes; 0 when unknown.
size_t GetWorkingSetSize();
