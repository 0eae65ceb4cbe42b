#include "img/Picture/workThreads.h"
#include "essentials/Threads/keptThreads.h"

int PictureWorkThreads = 0;

int WorkThreadCount() { return KeptThreads::Count(PictureWorkThreads); }
