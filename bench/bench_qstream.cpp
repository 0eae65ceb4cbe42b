// Reading a 64 MiB file from the page cache: QIStream::Get per byte and
// QIStream::Read in 4 B, 4 KiB and 1 MiB requests, each printed as a ratio to
// a plain read() loop with the same requests into the same buffer (the limit).
#include "engine/QStream/qstream.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
const int FileSizeBytes = 64 << 20;

template <class F>
double BestSeconds(F run)
{
  double best = 1e30;
  for (int i = 0; i < 5; ++i)
  {
    auto t0 = std::chrono::steady_clock::now();
    run();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (s < best) best = s;
  }
  return best;
}

volatile unsigned long long Sink;

// The limit: read() with requests of the given size.
// At most limit bytes are read.
void PlainRead(const char *path, std::vector<char> &buf, int request, bool sumBytes, long long limit = FileSizeBytes)
{
  int fd = open(path, O_RDONLY);
  unsigned long long sum = 0;
  ssize_t n;
  long long done = 0;
  while (done < limit && (n = read(fd, buf.data(), static_cast<size_t>(request))) > 0)
  {
    done += n;
    if (sumBytes)
      for (ssize_t i = 0; i < n; ++i) sum += static_cast<unsigned char>(buf[i]);
  }
  close(fd);
  Sink = sum;
}

void StreamRead(const char *path, std::vector<char> &buf, int request)
{
  QIFStream in(path);
  while (in.Read(buf.data(), request) == request) {}
  Sink = in.TellG();
}

void StreamGet(const char *path)
{
  QIFStream in(path);
  unsigned long long sum = 0;
  int c;
  while ((c = in.Get()) >= 0) sum += static_cast<unsigned>(c);
  Sink = sum;
}

void Report(const char *what, double stream, double limit)
{
  printf("%-22s stream %8.1f ms   read() %8.1f ms   ratio %.2f\n", what, stream * 1e3, limit * 1e3, stream / limit);
}
} // namespace

int main()
{
  char path[] = "/tmp/morwick-bench-qstream-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return 1;
  std::vector<char> block(1 << 20);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + (i >> 9));
  for (int i = 0; i < FileSizeBytes / static_cast<int>(block.size()); ++i)
    if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) return 1;
  close(fd);

  std::vector<char> buf(1 << 20);
  PlainRead(path, buf, 1 << 20, false); // into the page cache

  Report("Get per byte", BestSeconds([&] { StreamGet(path); }),
         BestSeconds([&] { PlainRead(path, buf, 4096, true); }));
  struct
  {
    const char *name;
    int size;
  } requests[] = {{"Read 4 B", 4}, {"Read 4 KiB", 4096}, {"Read 1 MiB", 1 << 20}};
  for (auto &r : requests)
  {
    // One system call per 4 bytes is slow: that limit is timed over 1/16 of
    // the file and scaled.
    int part = r.size < 4096 ? 16 : 1;
    double limit = BestSeconds([&] { PlainRead(path, buf, r.size, false, FileSizeBytes / part); }) * part;
    Report(r.name, BestSeconds([&] { StreamRead(path, buf, r.size); }), limit);
  }
  unlink(path);
  return 0;
}
