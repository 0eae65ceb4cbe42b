/*
 * Checks the length limit of log lines, the error texts and the mapping from errno, the wrapping
 * of messages, the default localization and the rounding of floats. Output is compared as exact
 * text in the order it arrived, from a log capture or from a recorder put in place of the global
 * application hook.
 */
#include "essentials/appFrame.h"
#include "essentials/lsError.h"
#include "essentials/mathRound.h"
#include "tests/support/testSupport.h"
#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(Logging, LinesAreCutAt511)
{
  LogCapture log;
  std::string big(600, 'y');
  // A line holds at most 511 characters, newline included: the 600 y's are cut and get no newline,
  // while 510 z's and their newline just fit.
  LogMessage("%s", big.c_str());
  LogMessage("0123456789");
  ReportErrorCode(LSBadStructure, "code %d", 7);
  LogError("%s", std::string(510, 'z').c_str());
  ASSERT_EQ(log.lines.size(), 4u);
  EXPECT_EQ(log.lines[0], std::string(511, 'y'));
  EXPECT_EQ(log.lines[1], "0123456789\n");
  EXPECT_EQ(log.lines[2], "code 7\n");
  EXPECT_EQ(log.lines[3], std::string(510, 'z') + "\n");
}

TEST(LSError, TextsAndMapping)
{
  LogCapture log;
  EXPECT_STREQ(LSErrorText(LSDiskFull), "Disk full");
  EXPECT_STREQ(LSErrorText(LSNoSuchFile), "No such file");
  EXPECT_STREQ(LSErrorText(LSUnknownError), "Unknown error");
  EXPECT_TRUE(log.lines.empty());
  // Values without a text of their own give the unknown text and log one line each, whereas
  // LSUnknownError above gives the same text without logging.
  EXPECT_STREQ(LSErrorText(static_cast<LSError>(11)), "Unknown error");
  EXPECT_STREQ(LSErrorText(static_cast<LSError>(13)), "Unknown error");
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0], "QStream/qstream(75) : LSError\n");

  EXPECT_EQ(LSErrorFromErrno(ENOENT), LSNoSuchFile);
  EXPECT_EQ(LSErrorFromErrno(EACCES), LSAccessDenied);
  EXPECT_EQ(LSErrorFromErrno(ENOSPC), LSDiskFull);
  EXPECT_EQ(LSErrorFromErrno(EIO), LSDiskError);
  EXPECT_EQ(LSErrorFromErrno(EINVAL), LSUnknownError);
}

class ShowRecorder : public AppFrameFunctions
{
public:
  std::vector<std::pair<int, std::string>> shown;
  int *base = nullptr;
  void ShowMessage(int *handle, int, int, const char *text) override
  {
    // Stores the slot number instead of the pointer, so base must point to the start of the same
    // handle array before the first message is shown.
    shown.emplace_back(static_cast<int>(handle - base), text);
  }
};

TEST(ShowWrappedMessage, Wrapping)
{
  ShowRecorder rec;
  AppFrameFunctions *old = AppFrameFunctionsHook;
  AppFrameFunctionsHook = &rec;
  int handles[5] = {};
  rec.base = handles;

  // Without a space to break at, 200 characters split into 80, 80 and 40. The final piece goes to
  // slot 4, the last of the five, and not to the next one in turn.
  ShowWrappedMessage(1000, std::string(200, 'a').c_str(), handles, 5);
  ASSERT_EQ(rec.shown.size(), 3u);
  EXPECT_EQ(rec.shown[0].second.size(), 80u);
  EXPECT_EQ(rec.shown[1].second.size(), 80u);
  EXPECT_EQ(rec.shown[2], (std::pair<int, std::string>{4, std::string(40, 'a')}));

  rec.shown.clear();
  // 50 + 1 + 39 is 90 characters, over the 80 of a line, so the break falls at the space, which
  // neither piece keeps.
  std::string t = std::string(50, 'b') + " " + std::string(39, 'c');
  ShowWrappedMessage(1000, t.c_str(), handles, 5);
  ASSERT_EQ(rec.shown.size(), 2u);
  EXPECT_EQ(rec.shown[0], (std::pair<int, std::string>{0, std::string(50, 'b')}));
  EXPECT_EQ(rec.shown[1], (std::pair<int, std::string>{4, std::string(39, 'c')}));

  rec.shown.clear();
  // A newline breaks the text well before 80 characters, and the percent sign must come through as
  // plain text.
  ShowWrappedMessage(1000, "first 100%\nsecond", handles, 5);
  ASSERT_EQ(rec.shown.size(), 2u);
  EXPECT_EQ(rec.shown[0], (std::pair<int, std::string>{0, "first 100%"}));
  EXPECT_EQ(rec.shown[1], (std::pair<int, std::string>{4, "second"}));
  AppFrameFunctionsHook = old;
}

TEST(Localize, ReturnsKey)
{
  EXPECT_STREQ(LocalizeStringFunctionsHook->Localize("STR_KEY").Data(), "STR_KEY");
  // A null key gives an empty string.
  EXPECT_EQ(LocalizeStringFunctionsHook->Localize(nullptr).GetLength(), 0);
}

TEST(RoundToInt, HalvesToEven)
{
  // Ties go to the even neighbour, so 1.5 and 2.5 both give 2; rounding halves away from zero
  // would give 3 for 2.5 and 255 for 254.5.
  struct Case { float in; int out; } cases[] = {
    {0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {-0.5f, 0}, {-1.5f, -2}, {254.5f, 254},
    {255.49f, 255}, {3.7f, 4}, {-3.7f, -4}, {0.0f, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(RoundToInt(c.in), c.out) << c.in;
}
