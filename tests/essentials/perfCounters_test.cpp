/*
 * Exercises counter tables that hand out numbered slots by name, sum values into them and print
 * the sums as fixed-width columns, together with the timeline that stores timed events. Values
 * reach a slot through a PerfCounter site, which takes its slot when it first needs one, or are
 * written straight into the slot by a test. Report output sent to the debugger is caught piece by
 * piece by a LogCapture, so that must exist before the report it is to see. Most tests build a
 * table of their own; those on FrameCounters and TimelineCounters share process-wide state.
 */
#include "essentials/perfCounters.h"
#include "platform/processInfo.h"
#include "tests/support/testSupport.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::string Joined(const std::vector<std::string> &pieces, size_t from = 0)
{
  std::string all;
  for (size_t i = from; i < pieces.size(); ++i) all += pieces[i];
  return all;
}
} // namespace

// The third constructor argument decides whether the three counters are there: false gives a table
// that already uses slots 0 to 2, while tests passing true find their first name in slot 0.
TEST(PerfCounters, FrameTableStartsWithItsThreeCounters)
{
  PerfCounters table(150, 0, false);
  ASSERT_EQ(table.UsedSlots(), 3);
  const char *names[] = {"mSize", "tHeap", "tGRAM"};
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_STREQ(table.Slot(i).name, names[i]);
    EXPECT_STREQ(table.Slot(i).group, "other");
    EXPECT_EQ(table.Slot(i).scale, 1024);
  }
  EXPECT_EQ(FrameCounters.Find("tGRAM"), 2);
  EXPECT_EQ(TimelineCounters.Find("mSize"), -1);
  EXPECT_EQ(TimelineCounters.SlotCapacity(), 450);
  EXPECT_EQ(TimelineCounters.EventCapacity(), 100000);
}

TEST(PerfCounters, FullTableRefusesAndNeverWalksPastIt)
{
  PerfCounters table(150, 0, false);
  // Numbering starts at 3 because the table's own counters hold 0 to 2, so the 147 names end
  // exactly at slot 149.
  for (int i = 3; i < 150; ++i) ASSERT_EQ(table.New(("c" + std::to_string(i)).c_str(), "other", 1), i);
  {
    LogCapture log;
    EXPECT_EQ(table.New("c150", "other", 1), -1);
    EXPECT_EQ(log.Text(), "No more counters enabled 151/150, c150 ignored\n");
  }
  {
    LogCapture log;
    EXPECT_EQ(table.New("c77", "other", 1), 77); // an existing name takes no new slot
    EXPECT_TRUE(log.lines.empty());
  }
  EXPECT_EQ(table.UsedSlots(), 150);

  // Reports go over the 150 slots only.
  LogCapture log;
  table.SetReporting(true);
  // Skipping no frames makes the very next Report write; by default the first five are swallowed.
  table.SetFramesToSkip(0);
  table.SetReportToDebugger(true);
  table.Report(25);
  std::string text = log.Text();
  size_t header = text.find('\n');
  ASSERT_NE(header, std::string::npos);
  // Each column is six characters wide: four fixed ones (fps, wset, Alloc, NFree) make 24, and 150
  // counters make 900, so the line end sits at 924.
  EXPECT_EQ(header, 24u + 150u * 6u);
  table.Shutdown();
}

// Threads registering at once, over several blocks of slots, each get a slot
// of their own, and a reader walking the counted slots meanwhile never meets
// one that is not there.
TEST(PerfCounters, ThreadsRegisteringAtOnceGetSlotsOfTheirOwn)
{
  constexpr int Threads = 4, Each = 40;
  // The capacity equals the 160 names registered, so a name that took two slots would leave
  // another thread's name without one.
  PerfCounters table(Threads * Each, 0, true);
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t)
    threads.emplace_back([&table, t] {
      for (int i = 0; i < Each; ++i)
      {
        table.New(("t" + std::to_string(t) + "." + std::to_string(i)).c_str(), "other", 1);
        table.Find("none"); // walks every counted slot
      }
    });
  for (std::thread &thread : threads) thread.join();
  ASSERT_EQ(table.UsedSlots(), Threads * Each);
  // Marks slots already matched to a name. The count alone would not show two names answering the
  // same slot.
  std::vector<bool> taken(Threads * Each, false);
  for (int t = 0; t < Threads; ++t)
    for (int i = 0; i < Each; ++i)
    {
      std::string name = "t" + std::to_string(t) + "." + std::to_string(i);
      int slot = table.Find(name.c_str());
      ASSERT_GE(slot, 0) << name;
      EXPECT_FALSE(taken[slot]) << name;
      taken[slot] = true;
      EXPECT_STREQ(table.Slot(slot).name, name.c_str());
      EXPECT_EQ(table.Slot(slot).scale, 1);
      EXPECT_TRUE(table.Slot(slot).shown);
    }
}

TEST(PerfCounters, RefusedSiteIsReportedOnce)
{
  PerfCounters table(2, 0, true);
  table.New("a", "g", 1);
  table.New("b", "g", 1);
  PerfCounter site(table, "late", "g");
  LogCapture log;
  // The first Add tries to register and logs the refusal; the other four stay silent, and the
  // refused values land in neither existing slot.
  for (int i = 0; i < 5; ++i) site.Add(1);
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(site.GetSlot(), -1);
  EXPECT_EQ(table.Slot(0).sum + table.Slot(1).sum, 0);
}

TEST(PerfCounters, SiteRegistersOnFirstAddAndSums)
{
  PerfCounters table(10, 0, true);
  PerfCounter site(table, "clErM", "other");
  // Constructing a site takes no slot, so -1 here only means not registered yet. The first Add
  // registers it and is counted too: 3 + 4 gives 7 over two counts.
  EXPECT_EQ(site.GetSlot(), -1);
  site.Add(3);
  site.Add(4);
  ASSERT_EQ(site.GetSlot(), 0);
  EXPECT_EQ(table.Slot(0).sum, 7);
  EXPECT_EQ(table.Slot(0).count, 2);
  EXPECT_FALSE(site.IsEnabled());

  // A leading star in the group name makes the site enabled from the start, unlike the one in
  // "other" above.
  PerfCounter star(table, "hot", "*render");
  star.Add(1);
  EXPECT_TRUE(star.IsEnabled());
  EXPECT_TRUE(table.Slot(star.GetSlot()).starGroup);

  // Switching counting off drops added values, makes even a star site answer disabled, and lets
  // New hand out no slot.
  table.SetCounting(false);
  site.Add(100);
  EXPECT_EQ(table.Slot(0).sum, 7);
  EXPECT_FALSE(star.IsEnabled());
  EXPECT_EQ(table.New("other", "g", 1), -1);
  // Counting off is no refusal: the site registers once counting is back.
  PerfCounter later(table, "later", "g");
  later.Add(1);
  table.SetCounting(true);
  later.Add(2);
  EXPECT_GE(later.GetSlot(), 0);
}

TEST(PerfCounters, LongNamesAreCutAndStillFound)
{
  PerfCounters table(10, 0, true);
  std::string longName(40, 'n');
  // The name is cut to 31 characters and the group to 15. The lookup has to cut the 40-character
  // name the same way, or the second New would fill another slot.
  int slot = table.New(longName.c_str(), "a-very-long-group-name", 1);
  EXPECT_EQ(strlen(table.Slot(slot).name), 31u);
  EXPECT_EQ(strlen(table.Slot(slot).group), 15u);
  EXPECT_EQ(table.New(longName.c_str(), "x", 1), slot);
  EXPECT_EQ(table.UsedSlots(), 1);
}

TEST(PerfCounters, ReportWritesHeaderAndRow)
{
  PerfCounters table(10, 0, true);
  table.New("count", "other", 1);
  table.New("bytes", "other", 1024);
  table.New("ratio", "other", 0); // in the header, not in the row
  table.Slot(0).sum = 1234;
  // A row shows the sum divided by the slot's scale, so 10 * 1024 at scale 1024 prints as 10. A
  // scale of 0 leaves the column out.
  table.Slot(1).sum = 10 * 1024;
  table.SetReporting(true);
  table.SetReportToDebugger(true);

  LogCapture log;
  for (int i = 0; i < 5; ++i) table.Report(30); // five frames are skipped
  EXPECT_TRUE(log.lines.empty());
  // Frame rates too wide for the column are capped: 1500 prints as 999.00.
  table.Report(1500);
  std::vector<std::string> expectedHeader = {"   fps", "  wset", " Alloc", " NFree", " count", " bytes", " ratio", "\n"};
  // The header is eight pieces (four fixed columns, three names, the line end). The row is seven,
  // as "ratio" is missing, which puts its frame rate at index 8 and its working set at 9.
  ASSERT_GE(log.lines.size(), expectedHeader.size() + 7);
  EXPECT_EQ(std::vector<std::string>(log.lines.begin(), log.lines.begin() + 8), expectedHeader);
  EXPECT_EQ(log.lines[8], "999.00");
  EXPECT_EQ(log.lines[9].size(), 6u); // working set in MiB
  EXPECT_EQ(Joined(log.lines, 10), "     1     1  1234    10\n");
  EXPECT_EQ(table.Slot(0).lastSum, 1234);
  table.Shutdown();
}

TEST(PerfCounters, HeaderReturnsWithEvery31stReport)
{
  PerfCounters table(4, 0, true);
  table.New("x", "g", 1);
  table.SetReporting(true);
  table.SetFramesToSkip(0);
  table.SetReportToDebugger(true);
  LogCapture log;
  std::vector<int> withHeader;
  for (int i = 1; i <= 70; ++i)
  {
    size_t before = log.lines.size();
    table.Report(10);
    // A report that repeats the header starts with the column title; any other starts with the
    // row's frame rate, here 10.00.
    if (log.lines[before] == "   fps") withHeader.push_back(i);
  }
  EXPECT_EQ(withHeader, (std::vector<int>{1, 32, 63}));
  table.Shutdown();
}

TEST(PerfCounters, SeparatorGoesOnceWhenRequested)
{
  PerfCounters table(4, 0, true);
  table.SetReporting(true);
  table.SetFramesToSkip(0);
  table.SetReportToDebugger(true);
  // Uses up the first report, which brings the header, before the capture starts.
  table.Report(1);
  LogCapture log;
  table.RequestSeparator();
  table.Report(1);
  // The second report shows that the request is cleared once served: the dashes must not be found
  // again.
  table.Report(1);
  std::string text = log.Text();
  std::string line = std::string(52 + 41, '-') + "\n";
  size_t at = text.find(line);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(text.find(line, at + 1), std::string::npos);
  table.Shutdown();
}

TEST(PerfCounters, HiddenSlotsShowOnceTheyCount)
{
  PerfCounters table(4, 0, true);
  table.New("a", "g", 1);
  table.New("b", "g", 1);
  table.Slot(0).shown = false;
  table.Slot(1).shown = false;
  // A disabled slot stays hidden although its sum is not zero, while slot 0 with the same sum
  // becomes shown.
  table.Slot(1).disabled = true;
  table.Slot(0).sum = 5;
  table.Slot(1).sum = 5;
  table.Report(0);
  EXPECT_TRUE(table.Slot(0).shown);
  EXPECT_FALSE(table.Slot(1).shown);
}

TEST(PerfCounters, ReportFileGetsTheLines)
{
  TempDir dir;
  std::string path = dir.File("perf.txt");
  {
    PerfCounters table(4, 0, true);
    table.New("abcdefgh", "g", 1);
    table.Slot(0).sum = 42;
    table.SetReporting(true);
    table.SetFramesToSkip(0);
    ASSERT_TRUE(table.OpenReportFile(path.c_str()));
    table.Report(12.5f);
  } // the destructor shuts down: one more report, header first
  std::vector<unsigned char> bytes = ReadFileBytes(path);
  std::string text(bytes.begin(), bytes.end());
  std::string header = "   fps  wset Alloc NFreeabcdef\n"; // names cut to 6
  ASSERT_EQ(text.substr(0, header.size()), header);
  EXPECT_EQ(text.substr(header.size(), 6), " 12.50");
  // Skips the frame rate and the working set, whose value varies, and compares the three remaining
  // columns of six characters plus the line end, 19 in all.
  EXPECT_EQ(text.substr(header.size() + 12, 19), "     1     1    42\n");
  EXPECT_NE(text.find(header, header.size()), std::string::npos);
  EXPECT_NE(text.find("  0.00", header.size()), std::string::npos);
}

TEST(PerfCounters, ShutdownStopsCountingAndRunsOnce)
{
  // Leaves room for four events, so the event refused further down is refused because of the
  // shutdown and not for lack of space.
  PerfCounters table(4, 4, true);
  table.SetReporting(true);
  table.SetFramesToSkip(0);
  table.SetReportToDebugger(true);
  LogCapture log;
  table.Shutdown();
  EXPECT_FALSE(log.lines.empty()); // the closing report
  size_t lines = log.lines.size();
  table.Shutdown();
  // A repeated Shutdown writes no second closing report, which matters because the destructor
  // shuts down as well.
  EXPECT_EQ(log.lines.size(), lines);
  EXPECT_EQ(table.New("x", "g", 1), -1);
  PerfCounter site(table, "x", "g");
  table.RecordEvent(0, 1, RString(), site);
  EXPECT_EQ(table.UsedEvents(), 0);
}

TEST(PerfCounters, TimelineKeepsEventsUpToItsCapacity)
{
  PerfCounters table(4, 3, true);
  table.SetBaseTime(1000);
  PerfCounter site(table, "ev", "g");
  site.Register();
  // Five events meet room for three: the last two are dropped and overwrite nothing. Starts are
  // stored relative to the base time, so 1000, 1010 and 1020 become 0, 10 and 20.
  for (int i = 0; i < 5; ++i) table.RecordEvent(1000 + 10 * i, 1005 + 10 * i, RString(), site);
  ASSERT_EQ(table.UsedEvents(), 3);
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_EQ(table.Event(i).start, static_cast<uint32_t>(10 * i));
    EXPECT_EQ(table.Event(i).duration, 5u);
    EXPECT_EQ(table.Event(i).slot, 0);
    EXPECT_EQ(table.Event(i).threadId, PlatformThreadId());
  }
}

// A scope records when its flag asks for it on the main thread; with SetTimeEveryThread on, it
// records on other threads too, even with the flag false.
TEST(PerfScope, RecordsOnTheMainThreadWhenAskedOrForEveryThreadWhenSwitchedOn)
{
  EXPECT_EQ(MainThreadId, PlatformThreadId());
  EXPECT_EQ(PerfTickRate, 1000000000 / 100000 / 16);
  static PerfCounter site(TimelineCounters, "scopeTest", "other", PerfTickRate);
  site.Register();
  // The timeline is shared by the whole process, so events are counted from what it already holds.
  int before = TimelineCounters.UsedEvents();
  {
    PerfScope quiet(site, false);
    EXPECT_FALSE(quiet.IsActive());
  }
  EXPECT_EQ(TimelineCounters.UsedEvents(), before);
  {
    PerfScope asked(site, true);
    EXPECT_TRUE(asked.IsActive());
  }
  ASSERT_EQ(TimelineCounters.UsedEvents(), before + 1);
  EXPECT_EQ(TimelineCounters.Event(before).slot, site.GetSlot());

  bool activeElsewhere = true;
  std::thread([&] { activeElsewhere = PerfScope(site, true).IsActive(); }).join();
  EXPECT_FALSE(activeElsewhere);

  // Has to be switched off again below, as the setting would otherwise carry over to later users
  // of the shared table.
  TimelineCounters.SetTimeEveryThread(true);
  uint32_t otherThread = 0;
  std::thread([&] {
    PerfScope s(site, false);
    otherThread = PlatformThreadId();
  }).join();
  TimelineCounters.SetTimeEveryThread(false);
  // Two events in all: the scope asked for on the other thread left none while the switch was off.
  ASSERT_EQ(TimelineCounters.UsedEvents(), before + 2);
  EXPECT_EQ(TimelineCounters.Event(before + 1).threadId, otherThread);
  EXPECT_NE(otherThread, MainThreadId);
}

TEST(WorkingSet, GrowsWithTouchedMemory)
{
  size_t before = GetWorkingSetSize();
  EXPECT_GT(before, 0u);
  std::vector<char> block(64 << 20);
  memset(block.data(), 1, block.size());
  size_t after = GetWorkingSetSize();
  // Asks for half of the 64 MiB touched, which leaves slack for other memory the process gives
  // back meanwhile.
  EXPECT_GE(after, before + (32u << 20));
  EXPECT_EQ(block[12345], 1);
}
