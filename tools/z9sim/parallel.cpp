/*
 * Forks a child per piece, keeps up to the allowed number running and reports each as it ends.
 * Output passes through temporary files, so a child never blocks on a parent that is not reading.
 */
#include "parallel.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <thread>

namespace z9sim {

unsigned DefaultJobs() {
  unsigned n = std::thread::hardware_concurrency();
  return n ? n : 1;
}

namespace {

struct Child {
  size_t index;
  FILE* out;  // an unnamed temporary file the child writes to
};

std::string ReadAll(FILE* f) {
  std::string text;
  // Parent and child share one file offset after fork, and the child's writes have moved it.
  std::rewind(f);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  return text;
}

}  // namespace

int RunInProcesses(size_t count, unsigned jobs, const std::function<int(size_t, FILE*)>& task,
                   const std::function<void(size_t, int, const std::string&)>& done) {
  if (jobs == 0) jobs = 1;
  std::map<pid_t, Child> running;
  size_t next = 0;
  int failure = 0;
  std::fflush(nullptr);  // nothing buffered is written twice by the children
  // After a failure nothing new starts, but the loop goes on until the running children are
  // collected and reported.
  while ((next < count && !failure) || !running.empty()) {
    while (next < count && !failure && running.size() < jobs) {
      FILE* out = std::tmpfile();
      pid_t pid = out ? fork() : -1;
      if (pid < 0) {
        std::fprintf(stderr, "z9sim: cannot start a process: %s\n", std::strerror(errno));
        if (out) std::fclose(out);
        failure = 1;
        break;
      }
      if (pid == 0) {
        int status = task(next, out);
        // _exit skips the stdio flush along with the exit handlers inherited from the parent, so
        // the output is flushed by hand. Only the low 8 bits of the status reach the parent.
        std::fflush(nullptr);
        _exit(status);
      }
      running[pid] = Child{next++, out};
    }
    if (running.empty()) break;
    int wstatus = 0;
    pid_t pid = waitpid(-1, &wstatus, 0);
    if (pid < 0) {
      if (errno == EINTR) continue;
      break;
    }
    auto it = running.find(pid);
    // waitpid(-1) also returns children that were not started here; those are ignored.
    if (it == running.end()) continue;
    int status = 1;
    if (WIFEXITED(wstatus)) {
      status = WEXITSTATUS(wstatus);
    } else {
      std::fprintf(stderr, "z9sim: the process for piece %zu died (signal %d)\n", it->second.index,
                   WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0);
    }
    done(it->second.index, status, ReadAll(it->second.out));
    std::fclose(it->second.out);
    running.erase(it);
    if (status && !failure) failure = status;
  }
  return failure;
}

}  // namespace z9sim
