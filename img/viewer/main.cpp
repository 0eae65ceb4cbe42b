#include "img/viewer/startup.h"

int main(int argc, char **argv) { return RunMorwick(argc, argv); }
