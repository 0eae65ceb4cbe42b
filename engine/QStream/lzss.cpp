/*
 * Packs and unpacks LZSS data through the encoder and decoder; the two unpacking calls differ in
 * checksum signedness, in their answer for empty data and in whether failures are reported.
 */
#include "engine/QStream/lzss.h"
#include "engine/QStream/lzssDecoder.h"
#include "engine/QStream/lzssEncoder.h"
#include "essentials/appFrame.h"
#include "essentials/perfCounters.h"

void LzssCompress(QOStream &out, const void *data, int size)
{
  // Zero threads lets the encoder pick the worker count, which does not change the bytes written.
  LzssEncode(out, data, size, 0);
}

bool LzssDecompress(void *out, int size, QIStream &in)
{
  if (size <= 0) return false;
  LzssDecoder decoder;
  // The packer sums signed bytes, hence false: 0xFF adds -1 here, but 255 in SsDecompress.
  return decoder.Decode(out, size, in, false) == LzssStatus::Ok;
}

namespace
{
void ReportSsFailure(int line, const char *text)
{
  ReportFailureAt("QStream/ssCompress", line, text);
}
} // namespace

bool SsDecompress(char *ring, void *out, int size, QIStream &in)
{
  // Empty data has no stored checksum, so nothing is read and ring stays untouched.
  if (size <= 0) return true;
  // Timed into the timeline (which records it only when asked to).
  static PerfCounter ssDec(TimelineCounters, "ssDec", "other", PerfTickRate);
  ssDec.Register();
  PerfScope scope(ssDec, ssDec.IsEnabled());
  // Decode copies from the output and fills ring only after its data loop, even when that loop
  // stopped on an error.
  LzssDecoder decoder(reinterpret_cast<unsigned char *>(ring));
  switch (decoder.Decode(out, size, in, true))
  {
  case LzssStatus::Ok: return true;
  case LzssStatus::FlagReadFailed: ReportSsFailure(118, "LZW: stream read failed"); break;
  case LzssStatus::LiteralReadFailed: ReportSsFailure(126, "LZW: stream read failed"); break;
  case LzssStatus::PairReadFailed: ReportSsFailure(143, "LZW: stream read failed"); break;
  case LzssStatus::PairTooLong: ReportSsFailure(156, "LZW overflow"); break;
  case LzssStatus::ChecksumReadFailed: ReportSsFailure(176, "LZW: end of stream"); break;
  case LzssStatus::ChecksumMismatch: ReportSsFailure(181, "Checksum"); break;
  }
  return false;
}
