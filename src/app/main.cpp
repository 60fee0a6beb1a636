/*
 * Passes the command line to kadrio::RunProgram and returns its result as the exit code.
 */
#include "app/Startup.h"

int main(int argc, char** argv) { return kadrio::RunProgram(argc, argv); }
