#pragma once

// Threads the picture work (halving, DXT levels, the writer's pipeline) may
// use: 0 means one per core. An internal setting, so that tests can compare
// the bytes written at different counts.
extern int PictureWorkThreads;
// The count to use now, by KeptThreads::Count of PictureWorkThreads.
int WorkThreadCount();
