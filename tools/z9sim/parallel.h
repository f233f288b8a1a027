// Independent pieces of work run in forked processes, several at a time.
// Each piece starts from the same state of the parent, so what it finds does
// not depend on how many run at once or in which order they finish.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace z9sim {

// The number of processes to run at once by default: the machine's cores.
unsigned DefaultJobs();

// Runs task(i, out) for i in [0, count), each in its own child process, at
// most jobs at a time. The task writes what it found to out and returns its
// exit status. done(i, status, text) runs in the parent as each piece ends
// (in any order), with what the task wrote. Stops starting pieces after the
// first that fails (status not 0, or a child that dies); returns that
// status, else 0.
int RunInProcesses(size_t count, unsigned jobs, const std::function<int(size_t, FILE*)>& task,
                   const std::function<void(size_t, int, const std::string&)>& done);

}  // namespace z9sim
