#pragma once
// Texture files and a document with a scripted host for the document tests.
#include "img/Picture/picture.h"
#include "img/Picture/texFormat.h"
#include "img/viewer/morwickDoc.h"
#include "tests/support/testSupport.h"
#include "tests/viewer/convertFixtures.h"
#include "tests/viewer/scriptedViewerHost.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>

// An opaque w x h picture whose every pixel differs from its neighbours.
SourceShape GradientShape(int w, int h);
Picture PictureOf(const SourceShape &shape);

// Writes the shape as a file of the path's extension: TGA, PNG, JPEG and DDS
// as the converter tests write them; PAA and PAC through our writer with the
// given format (the default lets the writer choose).
bool WriteTexture(const std::string &path, const SourceShape &shape, TexFormat format = TexFormDefault);

// Modification time in seconds since 1970; SetFileTime sets it (and the
// access time), to the nanosecond.
long long FileTime(const std::string &path);
bool SetFileTime(const std::string &path, long long seconds, long nanoseconds = 0);

// Spins until f holds; false after ten seconds.
bool WithinTenSeconds(const std::function<bool()> &f);

// A temporary folder and a document with a scripted host.
class DocumentTest : public ::testing::Test
{
protected:
  TempDir dir;
  ScriptedViewerHost host;
  CMorwickDoc doc{host};

  std::string Write(const std::string &name, int w = 8, int h = 4, TexFormat format = TexFormDefault)
  {
    std::string path = dir.File(name);
    EXPECT_TRUE(WriteTexture(path, GradientShape(w, h), format)) << path;
    return path;
  }
  // Runs the tasks posted to the host as the window's event loop would,
  // until the document's load is in; false after ten seconds.
  bool RunUntilLoaded(CMorwickDoc &d)
  {
    return WithinTenSeconds([&] {
      host.RunPostedTasks();
      return !d.IsLoading();
    });
  }
};
