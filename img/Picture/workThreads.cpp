#include "img/Picture/workThreads.h"
#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

int PictureWorkThreads = 0;

int WorkThreadCount()
{
  int n = PictureWorkThreads > 0 ? PictureWorkThreads : static_cast<int>(std::thread::hardware_concurrency());
  return std::max(n, 1);
}

void ForEachRowBand(int rows, int threads, const std::function<void(int first, int end)> &work)
{
  if (rows <= 0) return;
  // A few bands a thread, so that a slow thread does not hold up the rest.
  const int bands = std::min(rows, std::max(threads, 1) * 4);
  const int bandRows = (rows + bands - 1) / bands;
  std::atomic<int> next{0};
  auto run = [&] {
    for (int b; (b = next.fetch_add(1)) * bandRows < rows;)
      work(b * bandRows, std::min(rows, (b + 1) * bandRows));
  };
  std::vector<std::thread> helpers;
  try
  {
    for (int t = 1; t < std::min(threads, bands); ++t) helpers.emplace_back(run);
  }
  catch (const std::exception &)
  {
    // No more threads: those started share the bands.
  }
  run();
  for (std::thread &t : helpers) t.join();
}
