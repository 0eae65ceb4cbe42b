/*
 * Passes the command line on and returns the program's exit status.
 */
#include "img/viewer/startup.h"

int main(int argc, char **argv) { return RunMorwickProgram(argc, argv); }
