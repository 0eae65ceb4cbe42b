// Standard error collected while a capture lives, from the C stream and the
// descriptor alike, and handed back to an outer capture.
#include <gtest/gtest.h>
#include <cstdio>
#include <unistd.h>
#include "platform/standardErrorCapture.h"
#include "tests/support/testSupport.h"

namespace
{
TEST(StandardErrorCapture, CollectsStreamAndDescriptorWritesAndRestores)
{
  StderrCapture outer;
  {
    StandardErrorCapture capture;
    fputs("Error one\n", stderr);
    ASSERT_EQ(write(STDERR_FILENO, "two\n", 4), 4);
    fprintf(stderr, "%d", 3);
    EXPECT_EQ(capture.Finish(), "Error one\ntwo\n3");
    // Finished: later lines go where standard error went before.
    fputs("after\n", stderr);
    EXPECT_EQ(capture.Finish(), "");
  }
  {
    // Not finished: the text is handed on when the capture ends.
    StandardErrorCapture capture;
    fputs("unclaimed\n", stderr);
  }
  EXPECT_EQ(outer.Finish(), "after\nunclaimed\n");
}
} // namespace
