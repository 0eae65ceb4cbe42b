#include "essentials/appFrame.h"
#include "img/Picture/jpgLibrary.h"
#include "img/Picture/picture.h"
#include "img/Picture/pictureFormats.h"
#include "img/Picture/powerOfTwo.h"
#include "img/Picture/readProgress.h"

namespace
{
// Opens the module for the first load in progress.
void BeginJpegLoad()
{
  if (JPGLibraryUseCount++ == 0) GJPGLibrary.Load();
}

// Closes it when the last load in progress ends.
void EndJpegLoad()
{
  if (--JPGLibraryUseCount == 0) GJPGLibrary.Unload();
}

// The record's decoding settings for a file of this many channels; false
// for counts the loader does not take. A three-channel file is YCbCr unless
// the module found it to be RGB (an Adobe marker or component ids that say
// so); a four-channel file is colour with alpha unless the module found it
// to be CMYK or YCCK.
bool SetColorSpaces(JpegCoreProperties &record)
{
  switch (record.jpgChannels)
  {
  case 1:
    record.jpgColor = JpegColorGrey;
    record.dibChannels = 3;
    record.dibColor = JpegColorRgb;
    return true;
  case 3:
    if (record.jpgColor != JpegColorRgb) record.jpgColor = JpegColorYCbCr;
    record.dibChannels = 3;
    record.dibColor = JpegColorRgb;
    return true;
  case 4:
    if (record.jpgColor == JpegColorCmyk)
    {
      // Printing inks (the file's Adobe marker says CMYK or YCCK): RGB, opaque.
      record.dibChannels = 3;
      record.dibColor = JpegColorRgb;
      return true;
    }
    record.jpgColor = JpegColorYCbCrA;
    record.dibChannels = 4;
    record.dibColor = JpegColorRgba;
    return true;
  default: return false;
  }
}

// Reads the parameters and then the whole image into the picture, as
// progress (may be null) hears; -1 on any failure or a stop (the picture may
// then hold zeroed pixels).
int ReadJpeg(Picture &pic, JpegCoreProperties &record, ReadProgress *progress)
{
  if (GJPGLibrary.ijlRead(&record, JpegReadParams) != 0) return -1;
  if (!IsPowerOfTwo(record.jpgWidth) || !IsPowerOfTwo(record.jpgHeight)) return -1;
  if (!pic.AllocPixels(record.jpgWidth, record.jpgHeight)) return -1;
  pic.SetPremultiplied(false);
  pic.SetMaxColor(PackedWhite);
  pic.SetProcedural(RString());
  pic.SetPaletteCount(0);
  if (!SetColorSpaces(record))
  {
    ReportFailureAt("Picture/picture", 800, "Unsupported");
    return -1;
  }
  record.dibWidth = record.jpgWidth;
  record.dibHeight = record.jpgHeight;
  record.dibPadBytes = 0;
  size_t pixels = static_cast<size_t>(record.jpgWidth) * record.jpgHeight;
  // Zeroed, in case the decoder stops before the end.
  HeapArray<uint8_t> scratch = NewCleared<uint8_t>(pixels * record.dibChannels);
  if (!scratch) return -1;
  record.dibBytes = scratch.get();
  if (progress)
  {
    record.readProgress = [](long long done, long long total, void *context) {
      return static_cast<ReadProgress *>(context)->Step(done, total);
    };
    record.progressContext = progress;
  }
  if (GJPGLibrary.ijlRead(&record, JpegReadWhole) != 0) return -1;

  PackedColor *dst = pic.Pixels();
  const uint8_t *src = scratch.get();
  if (record.dibChannels == 3)
    for (size_t i = 0; i < pixels; ++i, src += 3) dst[i] = PackedColor(src[0], src[1], src[2], 255);
  else
    for (size_t i = 0; i < pixels; ++i, src += 4) dst[i] = PackedColor(src[0], src[1], src[2], src[3]);
  return 0;
}
} // namespace

int Picture::LoadJpg(const char *fileName, ReadProgress *progress)
{
  Clear();
  BeginJpegLoad();
  JpegCoreProperties record;
  // A record that does not initialise ends the load at once; the use count
  // goes down again so that the next load opens the module afresh.
  if (!GJPGLibrary.ijlInit || GJPGLibrary.ijlInit(&record) != 0)
  {
    EndJpegLoad();
    return -1;
  }
  record.jpgFile = fileName;
  int result = ReadJpeg(*this, record, progress);
  if (GJPGLibrary.ijlRead) GJPGLibrary.ijlFree(&record);
  EndJpegLoad();
  return result;
}

int LoadJpgFile(Picture &pic, const char *fileName, ReadProgress *progress) { return pic.LoadJpg(fileName, progress); }
