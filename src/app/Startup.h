#pragma once

namespace kadrio {
// The program's start-up sequence; returns the exit code of the event loop.
int RunProgram(int argc, char** argv);
}
