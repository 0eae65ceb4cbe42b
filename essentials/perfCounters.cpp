/*
 * Keeps named counters in slots and timed events in a buffer, and writes the counters as a text
 * table. A PerfCounter gets its slot from New on first use and adds to it from then on; Report
 * copies the sums and writes a row to the sink. A PerfScope takes the clock when made and when
 * destroyed, and records the span in TimelineCounters. Slots and events are claimed through atomic
 * counts, so threads can register and record at once.
 */
#include "essentials/perfCounters.h"
#include "essentials/appFrame.h"
#include "platform/clock.h"
#include "platform/debugOutput.h"
#include "platform/processInfo.h"
#include <algorithm>
#include <cstring>

void PerfReportSink::Write(const char *text)
{
  if (toDebugger) PlatformDebugOutput(text);
  if (file)
  {
    fputs(text, file);
    if (++writes == 0) fflush(file);
  }
}

// The trailing () sets every block pointer to null, which MakeBlockOf reads as not made yet. The
// extra entry covers a last block that is only partly used.
PerfCounters::PerfCounters(int slotCapacity, int eventCapacity, bool skipDefault)
  : _skipDefault(skipDefault), _slotCapacity(slotCapacity),
    _blocks(new std::atomic<PerfCounterSlot *>[std::max(slotCapacity, 0) / SlotsPerBlock + 1]()),
    _eventCapacity(eventCapacity)
{
  if (!_skipDefault)
  {
    New("mSize", "other", 1024);
    New("tHeap", "other", 1024);
    New("tGRAM", "other", 1024);
  }
}

PerfCounters::~PerfCounters()
{
  // Comes before the blocks are deleted, because its last Report still reads the slots.
  Shutdown();
  for (int b = 0; b * SlotsPerBlock < _slotCapacity; ++b) delete[] _blocks[b].load();
}

int PerfCounters::UsedSlots() const
{
  return _usedSlots.load(std::memory_order_acquire);
}

int PerfCounters::UsedEvents() const
{
  if (!_events) return 0;
  // Threads that pass the check in RecordEvent together can push the count past the capacity,
  // hence the clamp.
  return std::clamp(_usedEvents.load(std::memory_order_acquire), 0, _eventCapacity);
}

namespace
{
// The name as a slot keeps it: at most size - 1 characters.
void CopyCut(char *dst, size_t size, const char *src)
{
  size_t n = strnlen(src, size - 1);
  memcpy(dst, src, n);
  dst[n] = 0;
}
} // namespace

int PerfCounters::Find(const char *name) const
{
  // The name is cut just as New cuts it, or a long name would never match its own slot. Names that
  // differ only after the cut share a slot.
  char key[sizeof(PerfCounterSlot::name)];
  CopyCut(key, sizeof key, name);
  int used = UsedSlots();
  for (int i = 0; i < used; ++i)
    if (strcmp(SlotAt(i).name, key) == 0) return i;
  return -1;
}

void PerfCounters::MakeBlockOf(int index)
{
  std::atomic<PerfCounterSlot *> &block = _blocks[index / SlotsPerBlock];
  if (block.load(std::memory_order_acquire)) return;
  // Threads that make the same block at once keep the first one made.
  PerfCounterSlot *made = new PerfCounterSlot[SlotsPerBlock];
  PerfCounterSlot *none = nullptr;
  if (!block.compare_exchange_strong(none, made, std::memory_order_acq_rel)) delete[] made;
}

int PerfCounters::New(const char *name, const char *group, int64_t scale)
{
  if (!IsCounting()) return -1;
  int found = Find(name);
  if (found >= 0) return found;
  // The slot's block is made before the slot is claimed, so that its claimer
  // never meets it without its block.
  int index = _claimedSlots.load(std::memory_order_acquire);
  // A failed exchange loads the current count into index, so the next round makes the block for
  // that new index first. The unsigned addition lets the count wrap without undefined behaviour.
  do
    if (index >= 0 && index < _slotCapacity) MakeBlockOf(index);
  while (!_claimedSlots.compare_exchange_weak(index, static_cast<int>(static_cast<unsigned>(index) + 1u),
                                              std::memory_order_acq_rel));
  // With a capacity of 150, indexes 0 to 149 get a slot and index 150 is refused. The claim count
  // is not taken back, so later claims fail too.
  if (index < 0 || index >= _slotCapacity)
  {
    LogError("No more counters enabled %d/%d, %s ignored", static_cast<int>(static_cast<unsigned>(index) + 1u),
             _slotCapacity, name);
    return -1;
  }
  PerfCounterSlot &slot = SlotAt(index);
  CopyCut(slot.name, sizeof slot.name, name);
  CopyCut(slot.group, sizeof slot.group, group);
  slot.scale = scale;
  slot.starGroup = group[0] == '*';
  // Counted in once written, and in order: the slots claimed before it are
  // counted in first (their claimers are writing them just now).
  for (int used; (used = _usedSlots.load(std::memory_order_acquire)) != index;) _usedSlots.wait(used);
  // The release store pairs with the acquire load in UsedSlots: whoever sees the new count also
  // sees the finished slot.
  _usedSlots.store(index + 1, std::memory_order_release);
  // Wakes all, since several claimers may wait and only the one with the next index can go on.
  _usedSlots.notify_all();
  return index;
}

void PerfCounters::RecordEvent(int64_t start, int64_t end, const RString &name, const PerfCounter &counter)
{
  if (_eventCapacity <= 0 || !IsCounting()) return;
  // The buffer is made by the first event, so a table that records none does not pay for it.
  std::call_once(_eventsMade, [this] { _events.reset(new PerfEvent[_eventCapacity]); });
  // Checked first so that the count cannot grow without end (and wrap).
  if (_usedEvents.load(std::memory_order_relaxed) >= _eventCapacity) return;
  int index = _usedEvents.fetch_add(1, std::memory_order_acq_rel);
  if (index < 0 || index >= _eventCapacity) return;
  PerfEvent &e = _events[index];
  // Kept relative to the base time, so that it fits 32 bits for longer.
  e.start = static_cast<uint32_t>(start - _baseTime);
  e.duration = static_cast<uint32_t>(end - start);
  e.slot = counter.GetSlot();
  e.threadId = PlatformThreadId();
  e.name = name;
}

bool PerfCounters::OpenReportFile(const char *path)
{
  if (_sink.file) fclose(_sink.file);
  _sink.file = fopen(path, "a");
  return _sink.file != nullptr;
}

void PerfCounters::WriteHeader()
{
  _sink.Write("   fps");
  _sink.Write("  wset");
  _sink.Write(" Alloc");
  _sink.Write(" NFree");
  int used = UsedSlots();
  for (int i = 0; i < used; ++i)
  {
    const PerfCounterSlot &s = SlotAt(i);
    if (!s.shown || s.disabled) continue;
    char buf[16];
    snprintf(buf, sizeof buf, "%6.6s", s.name);
    _sink.Write(buf);
  }
  _sink.Write("\n");
}

void PerfCounters::WriteRow(float fps)
{
  char buf[32];
  // The cap keeps the column at six characters: 999.00 is the widest value.
  snprintf(buf, sizeof buf, "%6.2f", static_cast<double>(std::min(fps, 999.0f)));
  _sink.Write(buf);
  snprintf(buf, sizeof buf, "%6d", static_cast<int>(GetWorkingSetSize() >> 20));
  _sink.Write(buf);
  snprintf(buf, sizeof buf, "%6d", 1);
  _sink.Write(buf);
  _sink.Write(buf);
  int used = UsedSlots();
  for (int i = 0; i < used; ++i)
  {
    const PerfCounterSlot &s = SlotAt(i);
    if (!s.shown || s.disabled || s.scale == 0) continue;
    snprintf(buf, sizeof buf, "%6d", static_cast<int>(s.lastSum / s.scale));
    _sink.Write(buf);
  }
  _sink.Write("\n");
}

void PerfCounters::Report(float framesPerSecond)
{
  // The sums are copied before the early returns below, so the last values stay current while
  // reporting is off or frames are skipped.
  int used = UsedSlots();
  for (int i = 0; i < used; ++i)
  {
    PerfCounterSlot &s = SlotAt(i);
    s.lastSum = s.sum;
    s.lastCount = s.count;
    if (!s.disabled && !s.shown && s.sum != 0) s.shown = true;
  }
  if (!_reporting) return;
  if (_framesToSkip > 0)
  {
    --_framesToSkip;
    return;
  }
  // The count restarts at 0 with each header, so the next one falls due on the 31st report after
  // it. Without an open sink it stays due.
  if (++_framesSinceHeader > 30) _headerDue = true;
  if (_headerDue && _sink.IsOpen())
  {
    WriteHeader();
    _headerDue = false;
    _framesSinceHeader = 0;
  }
  if (_separatorDue)
  {
    _sink.Write("----------------------------------------------------");
    _sink.Write("-----------------------------------------\n");
    _separatorDue = false;
  }
  if (_sink.IsOpen()) WriteRow(framesPerSecond);
}

void PerfCounters::Shutdown()
{
  // Makes a second call harmless, such as the destructor's after an explicit Shutdown.
  if (!IsCounting() && !_events && !_sink.file) return;
  _headerDue = true;
  // The final row needs the file, so this comes before it is closed.
  Report(0);
  SetCounting(false);
  if (_sink.file)
  {
    fclose(_sink.file);
    _sink.file = nullptr;
  }
  _events.reset();
  _usedEvents.store(0);
}

int PerfCounter::Register()
{
  if (_slot >= 0) return _slot;
  if (_refused) return -1;
  int slot = _owner.New(_name, _group, _scale);
  // A refusal is remembered only while counting is on. With counting off, New answers -1 for that
  // reason alone, and a later call may still get a slot.
  if (slot >= 0)
    _slot = slot;
  else if (_owner.IsCounting())
    _refused = true; // the table is full: do not ask (and report) again
  return slot;
}

void PerfCounter::Add(int64_t value)
{
  // Both checks are needed: Register answers a known slot even when counting is off.
  if (Register() < 0 || !_owner.IsCounting()) return;
  PerfCounterSlot &s = _owner.Slot(_slot);
  s.sum += value;
  s.count += 1;
}

bool PerfCounter::IsEnabled() const
{
  if (_slot < 0 || !_owner.IsCounting()) return false;
  const PerfCounterSlot &s = _owner.Slot(_slot);
  return s.name[0] != 0 && s.starGroup;
}

PerfScope::PerfScope(const PerfCounter &counter, bool mainThreadTiming)
  : _counter(counter), _mainThreadTiming(mainThreadTiming)
{
  // Decided once here, so the destructor records only if a start time was taken.
  _active = (_mainThreadTiming && PlatformThreadId() == MainThreadId) || TimelineCounters.TimeEveryThread();
  if (_active) _start = PlatformClockTicks();
}

PerfScope::~PerfScope()
{
  if (!_active) return;
  int64_t end = PlatformClockTicks();
  TimelineCounters.RecordEvent(_start, end, _name, _counter);
}

size_t GetWorkingSetSize() { return PlatformWorkingSetSize(); }

// Made before every other static of the program, in this order.
__attribute__((init_priority(101))) PerfCounters FrameCounters(150, 0, false);
// Unlike FrameCounters, whose event capacity of 0 makes RecordEvent return at once, this one has
// room for 100000 events.
__attribute__((init_priority(101))) PerfCounters TimelineCounters(450, 100000, true);
int64_t PerfTickRate = 0;
uint32_t MainThreadId = 0;

namespace
{
struct PerfStartup
{
  PerfStartup()
  {
    // Integer division: a clock of 1000000000 ticks a second gives 10000, then 625.
    PerfTickRate = PlatformClockFrequency() / 100000 / 16;
    // Takes the thread that runs the static constructors as the main one.
    MainThreadId = PlatformThreadId();
  }
};
__attribute__((init_priority(101))) PerfStartup ThePerfStartup;
} // namespace
