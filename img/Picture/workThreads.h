#pragma once
#include <functional>

// Threads the picture work (halving, DXT levels, the writer's pipeline) may
// use: 0 means one per core. An internal setting, so that tests can compare
// the bytes written at different counts.
extern int PictureWorkThreads;
// The count to use now: PictureWorkThreads, or the cores when it is 0; at
// least 1.
int WorkThreadCount();

// Calls work(first, end) for bands of rows that together cover 0..rows, on
// up to threads threads (the caller's among them). A thread that cannot be
// started leaves its bands to the others. Rows must be independent.
void ForEachRowBand(int rows, int threads, const std::function<void(int first, int end)> &work);
