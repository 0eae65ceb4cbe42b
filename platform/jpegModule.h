#pragma once
#include <cstdint>
#include <functional>

// The JPEG decoder module behind the picture library's JPEG loader. The
// loader opens the module, finds its three entry points and works on one
// record per file: init the record, read the file's parameters (mode 0),
// read the whole image into the caller's buffer (mode 2), free the record.
// Every entry answers 0 on success and a negative value on failure; decoder
// errors come back as such a result, never as an exit.

enum JpegColorSpace
{
  JpegColorUnknown = 0,
  JpegColorRgb = 1,
  JpegColorBgr = 2,
  JpegColorYCbCr = 3,
  JpegColorGrey = 4,
  JpegColorRgba = 5,
  JpegColorYCbCrA = 6,
  // Four channels that the file's Adobe marker names CMYK or YCCK (printing
  // inks, no alpha); decoded into RGB.
  JpegColorCmyk = 7,
};

enum JpegReadMode
{
  JpegReadParams = 0,
  JpegReadWhole = 2,
};

// What a read needs and gives. Mode 0 fills the jpg* fields from the file;
// mode 2 decodes the file in the colour space jpgColor into dibBytes, as
// dibWidth x dibHeight pixels of dibChannels bytes in colour space dibColor,
// each row followed by dibPadBytes.
struct JpegCoreProperties
{
  const char *jpgFile = nullptr;
  int jpgWidth = 0;
  int jpgHeight = 0;
  int jpgChannels = 0;
  JpegColorSpace jpgColor = JpegColorUnknown;
  int dibWidth = 0;
  int dibHeight = 0;
  int dibChannels = 0;
  int dibPadBytes = 0;
  JpegColorSpace dibColor = JpegColorUnknown;
  uint8_t *dibBytes = nullptr;
  void *decoder = nullptr; // the module's own state, set by init
  // Called by mode 2, when set, as the decoding goes (while a file of
  // several scans is taken in, then before each row put out) with the work
  // done so far of the whole and the context; false stops the read, which
  // then fails.
  bool (*readProgress)(long long done, long long total, void *context) = nullptr;
  void *progressContext = nullptr;
};

// The entry points of a module; a module that lacks one leaves it null.
struct JpegModule
{
  int (*init)(JpegCoreProperties *record) = nullptr;
  int (*read)(JpegCoreProperties *record, JpegReadMode mode) = nullptr;
  int (*free)(JpegCoreProperties *record) = nullptr;
};

// Opens the JPEG decoder module; null when none is available. The module
// stays valid until PlatformJpegClose.
const JpegModule *PlatformJpegOpen();
void PlatformJpegClose(const JpegModule *module);

// Tests stand in for the module: the opener is called in place of the
// built-in decoder; an empty function restores it.
using JpegModuleOpener = std::function<const JpegModule *()>;
void SetJpegModuleOpener(JpegModuleOpener opener);
