#include "convert/legacy/child_process.hpp"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace quillnest::convert {

namespace {

std::vector<char*> pointers(const std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (const std::string& s : strings) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

}  // namespace

ChildResult run_child(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                      std::chrono::milliseconds limit) {
  ChildResult result;
  if (argv.empty()) return result;
  std::vector<char*> args = pointers(argv), env = pointers(environment);
  auto deadline = std::chrono::steady_clock::now() + limit;

  // Between fork and exec only async-signal-safe calls: the converter
  // runs on a thread of a multi-threaded program.
  pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    setpgid(0, 0);
    // A private network namespace leaves the program no way out; as an
    // unprivileged user one comes with a user namespace of its own. Where
    // neither is allowed the program runs as it is.
    if (unshare(CLONE_NEWNET) != 0) unshare(CLONE_NEWUSER | CLONE_NEWNET);
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    execve(args[0], args.data(), env.data());
    _exit(127);
  }
  // Also from here, so that the group exists before the parent kills it.
  setpgid(pid, pid);

  int status = 0;
  for (auto pause = std::chrono::milliseconds(2);; pause = std::min(pause * 2, std::chrono::milliseconds(50))) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) {
      status = -1;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      result.timed_out = true;
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(pause);
  }
  kill(-pid, SIGKILL);  // whatever it started and left behind
  if (!result.timed_out && status >= 0 && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

}  // namespace quillnest::convert
