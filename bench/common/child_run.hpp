// Running a benchmark's subject as a child process of its own, so that
// its wall time and peak memory are its own: the converter in a copy of
// the benchmark program, or the program it is compared with.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench_stats.hpp"

namespace quillnest::bench {

struct Run {
  double ms = 0;
  double cpu_ms = 0;  // user and system time: steadier than wall time on a busy machine
  double peak_mb = 0;
  bool ok = false;
  bool timed_out = false;
};

// Runs `argv` (searched on PATH), its output discarded; killed after `limit`.
inline Run run_child(const std::vector<std::string>& argv,
                     std::chrono::seconds limit = std::chrono::seconds(3600)) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  auto t0 = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    execvp(args[0], args.data());
    _exit(127);
  }
  Run run;
  int status = 0;
  struct rusage usage {};
  while (wait4(pid, &status, WNOHANG, &usage) == 0) {
    if (Clock::now() - t0 > limit) {
      kill(-pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      run.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(-pid, SIGKILL);
  run.ms = ms_since(t0);
  run.cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  run.peak_mb = usage.ru_maxrss / 1024.0;
  run.ok = !run.timed_out && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// The run of median time; ok only when every run was.
inline Run median_of(std::vector<Run> runs) {
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.ms < b.ms; });
  Run m = runs[runs.size() / 2];
  for (const Run& r : runs) m.ok = m.ok && r.ok;
  return m;
}

// The run of median time of `rounds`; ok only when every round was.
inline Run median_run(const std::vector<std::string>& argv, int rounds) {
  std::vector<Run> runs;
  for (int i = 0; i < rounds; ++i) runs.push_back(run_child(argv));
  return median_of(std::move(runs));
}

// Runs `work` in a forked copy of this process and waits for it; true when
// it returned. A child's peak memory starts from the resident size of the
// process it was forked from, so a benchmark makes its large inputs here
// and keeps its own size, and thereby every later child's, small.
template <class Work>
bool in_forked_child(Work&& work) {
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    work();
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline bool have(const char* program) {
  std::string check = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(check.c_str()) == 0;
}

}  // namespace quillnest::bench
