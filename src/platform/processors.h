#pragma once
// How many threads the program's parallel work may use: the processors this process may run
// on (its affinity, as taskset, a job scheduler or a container's cpuset sets it), not the
// machine's core count. Every pool of threads, ours and the libraries', is sized from it.

namespace kadrio {

// The processors this process may run on now (sched_getaffinity), at least 1.
int AllowedProcessors();

// The threads a library with a pool of its own (OpenCV, a codec) is given: the processors
// allowed, at most `most`.
int LibraryThreads(int most);

}  // namespace kadrio
