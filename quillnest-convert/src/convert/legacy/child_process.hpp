// Running a helper program on a document: an argument vector (never a
// shell), an environment of the caller's choosing, no standard input or
// output, its own process group, no network where the system allows a
// private one, and a wall-clock limit past which the whole group is
// killed.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace quillnest::convert {

struct ChildResult {
  bool timed_out = false;
  int exit_code = -1;  // of a program that exited; -1 when it was killed or could not start
};

// `argv[0]` is the program's absolute path. Any process the program left
// in its group is killed when it ends.
ChildResult run_child(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                      std::chrono::milliseconds limit);

}  // namespace quillnest::convert
