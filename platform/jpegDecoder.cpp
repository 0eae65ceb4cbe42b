// The JPEG decoder module over libjpeg-turbo. libjpeg reports errors through
// its error manager, whose exit routine here writes the message to the debug
// output and jumps back to the entry point that called the library, which
// answers -1; nothing ever exits the process.
#include "platform/debugOutput.h"
#include "platform/osFile.h"
#include "platform/jpegModule.h"
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <vector>
#include <sys/stat.h>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

namespace
{
// A header that claims more pixels than this per byte of file cannot be
// real: Huffman coding spends at least one bit on every 8 x 8 block of each
// component in a scan, so 2048 leaves a margin of four.
constexpr long long MaxPixelsPerFileByte = 2048;
// Progressive files need a handful of scans; thousands of empty ones only
// cost time.
constexpr int MaxScans = 500;

struct DecoderError
{
  jpeg_error_mgr manager;
  jmp_buf jump;
  void (*standardEmit)(j_common_ptr, int) = nullptr;
};

struct DecoderState
{
  jpeg_decompress_struct info;
  DecoderError error;
  jpeg_progress_mgr progress;
  FILE *file = nullptr;
  bool created = false;
  bool headerRead = false;
  // The record being decoded, and the work it has heard done so far.
  const JpegCoreProperties *decoding = nullptr;
  long long heard = 0;
};

void OutputMessage(j_common_ptr info)
{
  char text[JMSG_LENGTH_MAX + 16];
  char message[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, message);
  snprintf(text, sizeof text, "libjpeg: %s\n", message);
  PlatformDebugOutput(text);
}

[[noreturn]] void ErrorExit(j_common_ptr info)
{
  OutputMessage(info);
  longjmp(reinterpret_cast<DecoderError *>(info->err)->jump, 1);
}

// libjpeg takes the end of the file for an end marker and only warns; a
// file that ends before its end marker has lost scan data, so that warning
// fails the read. Other warnings go on as libjpeg's own handler takes them.
void EmitMessage(j_common_ptr info, int level)
{
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
  {
    OutputMessage(info);
    longjmp(reinterpret_cast<DecoderError *>(info->err)->jump, 1);
  }
  reinterpret_cast<DecoderError *>(info->err)->standardEmit(info, level);
}

// libjpeg's passes over the data (taking in the scans of a file that has
// several, putting the rows out) count this much work each.
constexpr long long PassWork = 1 << 20;

// libjpeg's progress monitor: ends a file of too many scans, and tells the
// record being decoded how far the decoding has come, which may stop it.
void MonitorProgress(j_common_ptr info)
{
  auto *d = reinterpret_cast<j_decompress_ptr>(info);
  if (d->input_scan_number > MaxScans)
  {
    PlatformDebugOutput("libjpeg: too many scans\n");
    longjmp(reinterpret_cast<DecoderError *>(info->err)->jump, 1);
  }
  auto *s = static_cast<DecoderState *>(info->client_data);
  const JpegCoreProperties *record = s->decoding;
  if (!record || !record->readProgress) return;
  const jpeg_progress_mgr &p = *info->progress;
  const long long total = std::max(1, p.total_passes) * PassWork;
  long long done = p.completed_passes * PassWork;
  if (p.pass_limit > 0) done += std::min(p.pass_counter, p.pass_limit) * PassWork / p.pass_limit;
  // libjpeg raises its guess of the scans still to come as they come: the
  // work heard never goes back.
  s->heard = std::min(std::max(s->heard, done), total);
  if (!record->readProgress(s->heard, total, record->progressContext))
    longjmp(reinterpret_cast<DecoderError *>(info->err)->jump, 1);
}

DecoderState *StateOf(JpegCoreProperties *record)
{
  return record ? static_cast<DecoderState *>(record->decoder) : nullptr;
}

void CloseFile(DecoderState *s)
{
  if (s->file) fclose(s->file);
  s->file = nullptr;
}

int CreateDecoder(DecoderState *s)
{
  if (setjmp(s->error.jump)) return -1;
  jpeg_create_decompress(&s->info);
  s->created = true;
  s->info.client_data = s;
  s->progress.progress_monitor = MonitorProgress;
  s->info.progress = &s->progress;
  return 0;
}

int Init(JpegCoreProperties *record)
{
  if (!record) return -1;
  auto *s = new (std::nothrow) DecoderState{};
  if (!s) return -1;
  s->info.err = jpeg_std_error(&s->error.manager);
  s->error.manager.error_exit = ErrorExit;
  s->error.manager.output_message = OutputMessage;
  s->error.standardEmit = s->error.manager.emit_message;
  s->error.manager.emit_message = EmitMessage;
  if (CreateDecoder(s) != 0)
  {
    delete s;
    return -1;
  }
  record->decoder = s;
  return 0;
}

// A four-channel file is CMYK or YCCK when an Adobe marker says so; without
// the marker it is taken as colour with alpha.
JpegColorSpace ToRecordSpace(const jpeg_decompress_struct &info)
{
  switch (info.jpeg_color_space)
  {
  case JCS_GRAYSCALE: return JpegColorGrey;
  case JCS_RGB: return JpegColorRgb;
  case JCS_YCbCr: return JpegColorYCbCr;
  case JCS_CMYK:
  case JCS_YCCK: return info.saw_Adobe_marker ? JpegColorCmyk : JpegColorYCbCrA;
  default: return JpegColorUnknown;
  }
}

// Opens the file afresh and reads its header.
int ReadHeader(DecoderState *s, JpegCoreProperties *record)
{
  if (setjmp(s->error.jump)) return -1;
  jpeg_abort_decompress(&s->info);
  s->headerRead = false;
  CloseFile(s);
  if (!record->jpgFile) return -1;
  s->file = OsFile::OpenReadStream(record->jpgFile);
  if (!s->file) return -1;
  struct stat st;
  if (fstat(fileno(s->file), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  jpeg_stdio_src(&s->info, s->file);
  if (jpeg_read_header(&s->info, TRUE) != JPEG_HEADER_OK) return -1;
  long long pixels = static_cast<long long>(s->info.image_width) * s->info.image_height;
  if (pixels > static_cast<long long>(st.st_size) * MaxPixelsPerFileByte)
  {
    PlatformDebugOutput("libjpeg: the header claims more pixels than the file can hold\n");
    return -1;
  }
  s->headerRead = true;
  record->jpgWidth = static_cast<int>(s->info.image_width);
  record->jpgHeight = static_cast<int>(s->info.image_height);
  record->jpgChannels = s->info.num_components;
  record->jpgColor = ToRecordSpace(s->info);
  return 0;
}

// How a decoded row is put right for the record's colour space.
enum class RowFix
{
  None,
  // A four-channel YCbCr-with-alpha file is decoded by libjpeg as YCCK to
  // CMYK, which gives inverted red, green and blue and the fourth channel
  // as is.
  InvertColour,
  // CMYK (or YCCK decoded to CMYK) holds the inverted inks that Adobe files
  // store: red = C x K / 255 and so on, as libjpeg-turbo converts CMYK to
  // RGB; there is no alpha.
  InksToRgb,
};

// The decoding asked for: the file's colour space (JCS_UNKNOWN: the one
// libjpeg found in the file), the output's, and the row fix.
bool ChooseSpaces(const JpegCoreProperties *r, J_COLOR_SPACE &in, J_COLOR_SPACE &out, RowFix &fix)
{
  fix = RowFix::None;
  switch (r->jpgColor)
  {
  case JpegColorGrey: in = JCS_GRAYSCALE; break;
  case JpegColorRgb: in = JCS_RGB; break;
  case JpegColorYCbCr: in = JCS_YCbCr; break;
  case JpegColorYCbCrA: in = JCS_YCCK; break;
  case JpegColorCmyk: in = JCS_UNKNOWN; break;
  default: return false;
  }
  if (r->jpgColor == JpegColorCmyk)
  {
    if (r->dibColor != JpegColorRgb || r->dibChannels != 3) return false;
    out = JCS_CMYK;
    fix = RowFix::InksToRgb;
    return true;
  }
  if (in == JCS_YCCK)
  {
    if (r->dibColor != JpegColorRgba || r->dibChannels != 4) return false;
    out = JCS_CMYK;
    fix = RowFix::InvertColour;
    return true;
  }
  if (r->dibColor == JpegColorRgb && r->dibChannels == 3) out = JCS_RGB;
  else if (r->dibColor == JpegColorGrey && r->dibChannels == 1 && in == JCS_GRAYSCALE) out = JCS_GRAYSCALE;
  else if (r->dibColor == JpegColorRgba && r->dibChannels == 4 && in != JCS_GRAYSCALE) out = JCS_EXT_RGBA;
  else return false;
  return true;
}

JSAMPLE InkToChannel(JSAMPLE ink, JSAMPLE black)
{
  return static_cast<JSAMPLE>((ink * black * 2 + 255) / 510); // ink x black / 255, rounded
}

// inks: a row of width x 4 samples for RowFix::InksToRgb, else unused.
int Decode(DecoderState *s, JpegCoreProperties *record, J_COLOR_SPACE in, J_COLOR_SPACE out, RowFix fix,
           JSAMPLE *inks)
{
  if (setjmp(s->error.jump)) return -1;
  if (in != JCS_UNKNOWN) s->info.jpeg_color_space = in;
  s->info.out_color_space = out;
  // The output is the whole image at its own size: no scaling.
  jpeg_calc_output_dimensions(&s->info);
  if (static_cast<int>(s->info.output_width) != record->dibWidth ||
      static_cast<int>(s->info.output_height) != record->dibHeight ||
      s->info.output_components != (fix == RowFix::InksToRgb ? 4 : record->dibChannels))
  {
    jpeg_abort_decompress(&s->info);
    return -1;
  }
  jpeg_start_decompress(&s->info);
  size_t rowBytes = static_cast<size_t>(record->dibWidth) * record->dibChannels;
  size_t stride = rowBytes + static_cast<size_t>(record->dibPadBytes);
  while (s->info.output_scanline < s->info.output_height)
  {
    JSAMPROW row = record->dibBytes + stride * s->info.output_scanline;
    if (fix == RowFix::InksToRgb)
    {
      jpeg_read_scanlines(&s->info, &inks, 1);
      for (int x = 0; x < record->dibWidth; ++x)
      {
        const JSAMPLE *ink = inks + 4 * x;
        for (int c = 0; c < 3; ++c) row[3 * x + c] = InkToChannel(ink[c], ink[3]);
      }
    }
    else
    {
      jpeg_read_scanlines(&s->info, &row, 1);
      if (fix == RowFix::InvertColour)
        for (size_t i = 0; i < rowBytes; i += 4)
          for (int c = 0; c < 3; ++c) row[i + c] = static_cast<JSAMPLE>(255 - row[i + c]);
    }
  }
  jpeg_finish_decompress(&s->info);
  return 0;
}

int Read(JpegCoreProperties *record, JpegReadMode mode)
{
  DecoderState *s = StateOf(record);
  if (!s) return -1;
  if (mode == JpegReadParams) return ReadHeader(s, record);
  if (mode != JpegReadWhole) return -1;
  if (!record->dibBytes || record->dibWidth <= 0 || record->dibHeight <= 0 || record->dibPadBytes < 0) return -1;
  J_COLOR_SPACE in, out;
  RowFix fix;
  if (!ChooseSpaces(record, in, out, fix)) return -1;
  if (!s->headerRead)
  {
    JpegCoreProperties params = *record;
    if (ReadHeader(s, &params) != 0) return -1;
  }
  s->headerRead = false;
  // Made before the decoder's recovery point, which skips destructors.
  std::vector<JSAMPLE> inks;
  if (fix == RowFix::InksToRgb) inks.resize(static_cast<size_t>(record->dibWidth) * 4);
  s->decoding = record;
  s->heard = 0;
  int result = Decode(s, record, in, out, fix, inks.data());
  s->decoding = nullptr;
  CloseFile(s);
  return result;
}

int Free(JpegCoreProperties *record)
{
  DecoderState *s = StateOf(record);
  if (!s) return 0;
  if (s->created) jpeg_destroy_decompress(&s->info);
  CloseFile(s);
  delete s;
  record->decoder = nullptr;
  return 0;
}

const JpegModule TheDecoder = {Init, Read, Free};

JpegModuleOpener &Opener()
{
  static JpegModuleOpener opener;
  return opener;
}
} // namespace

void SetJpegModuleOpener(JpegModuleOpener opener) { Opener() = std::move(opener); }

const JpegModule *PlatformJpegOpen()
{
  if (Opener()) return Opener()();
  return &TheDecoder;
}

void PlatformJpegClose(const JpegModule *) {}
