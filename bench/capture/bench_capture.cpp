// Times the capture agent on a generated home folder: a capture pass with
// nothing to do and agent_status against a bare recursive stat walk of the
// same tree; agent_status while a pass converts a backlog; and one
// conversion of a 200 MB log against reading that file once (time and peak
// memory, each in a child process of its own).
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "agent/capture_pass.hpp"
#include "agent/capture_sources.hpp"
#include "agent/session_note.hpp"
#include "app.hpp"
#include "config/app_config.hpp"
#include "json/json.hpp"
#include "vault/file_io.hpp"

#include "bench_stats.hpp"
#include "dispatch_and_wait.hpp"
#include "quiet_host.hpp"

namespace {

using namespace quillnest;
using namespace quillnest::bench;

[[noreturn]] void fail(const std::string& what) {
  std::perror(what.c_str());
  std::exit(1);
}

void write_file(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || vault::write_all(fd, bytes) != 0) fail(path);
  ::close(fd);
}

void age(const std::string& path, std::chrono::seconds by) {
  struct timespec t[2];
  t[0].tv_sec = t[1].tv_sec = ::time(nullptr) - by.count();
  t[0].tv_nsec = t[1].tv_nsec = 0;
  if (::utimensat(AT_FDCWD, path.c_str(), t, 0) != 0) fail(path);
}

// The floor: every entry read and its metadata queried once, folders entered.
std::size_t stat_walk(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  std::size_t count = 0;
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0))) continue;
    std::string path = folder + "/" + e->d_name;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) continue;
    ++count;
    if (S_ISDIR(st.st_mode)) count += stat_walk(path);
  }
  ::closedir(dir);
  return count;
}

double cpu_ms() {
  struct timespec t;
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

std::string conversation(int n) {
  std::string q = "How do I fix the failing test number " + std::to_string(n) + "?";
  return R"({"type":"user","message":{"role":"user","content":)" + json::quote(q) + "}}\n" +
         R"({"type":"assistant","message":{"role":"assistant","content":[{"type":"text","text":"Run it again."}]}})"
         "\n";
}

std::string status(App& app) {
  ipc::Answer a = dispatch_and_wait(app, "agent_status", "{}");
  if (!a.ok) fail("agent_status: " + a.body);
  return a.body;
}

void small_logs(App& app, const std::string& home, const std::string& root) {
  std::string source = home + "/.claude/projects";
  agent::AgentStore& store = app.state.agent_store->store;
  for (int f = 0; f < 500; ++f) {
    std::string folder = source + "/project-" + std::to_string(f);
    if (vault::make_dirs(folder) != 0) fail(folder);
    for (int n = 0; n < 20; ++n) {
      std::string path = folder + "/session-" + std::to_string(n) + ".jsonl";
      std::string log = conversation(n);
      write_file(path, log);
      store.offsets[path] = log.size();  // everything captured: the pass has nothing to do
    }
  }
  store.enabled = true;
  ::sync();
  std::size_t entries = stat_walk(source);  // also warms the caches
  // Interleaved, so that every figure sees the same load on a shared
  // machine; the process's processor time beside the wall time, as a figure
  // that other engineers' builds disturb less (no other thread works here).
  constexpr int kReps = 15;
  auto clock = [] { return std::chrono::system_clock::now(); };
  std::vector<double> wall[4], cpu[4];
  const std::function<void()> runs[4] = {
      [&] { stat_walk(source); },
      [&] { agent::run_capture_pass(app, root, clock); },
      [&] {
        store.enabled = true;
        status(app);
      },
      [&] {
        store.enabled = false;
        status(app);
      },
  };
  for (int i = 0; i < kReps; ++i) {
    for (int k = 0; k < 4; ++k) {
      double cpu0 = cpu_ms();
      auto t0 = Clock::now();
      runs[k]();
      wall[k].push_back(ms_since(t0));
      cpu[k].push_back(cpu_ms() - cpu0);
    }
  }
  store.enabled = true;
  std::printf("10,000 small logs in 500 folders (%zu entries)       wall       cpu\n", entries);
  const char* labels[4] = {"bare recursive stat walk", "capture pass, nothing to do", "agent_status, capture on",
                           "agent_status, capture off"};
  for (int k = 0; k < 4; ++k) {
    std::printf("  %-28s %9.2f ms %7.2f ms", labels[k], median(wall[k]), median(cpu[k]));
    if (k)
      std::printf("   ratio %4.2f x wall, %4.2f x cpu  (goal <= 1.5)", median(wall[k]) / median(wall[0]),
                  median(cpu[k]) / median(cpu[0]));
    std::printf("\n");
  }
}

// A status request while a pass converts 40 logs of 2 MB each: it must not
// wait for the conversions.
void status_during_backlog(App& app, const std::string& home, const std::string& root) {
  std::string folder = home + "/.codex/sessions/backlog";
  if (vault::make_dirs(folder) != 0) fail(folder);
  std::string big;
  for (int i = 0; i < 2500; ++i)
    big +=
        conversation(i) + R"({"type":"assistant","message":{"content":)" + json::quote(std::string(700, 'x')) + "}}\n";
  for (int n = 0; n < 40; ++n) {
    std::string path = folder + "/rollout-" + std::to_string(n) + ".jsonl";
    write_file(path, big);
    age(path, std::chrono::seconds(3600));
  }
  app.state.agent_store->store.enabled = true;
  auto t0 = Clock::now();
  std::thread pass([&] { agent::run_capture_pass(app, root, [] { return std::chrono::system_clock::now(); }); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the pass is converting by now
  double status_ms = median_ms(1, [&] { status(app); });
  pass.join();
  double pass_ms = ms_since(t0);
  std::printf("agent_status during a pass converting 40 logs of %.1f MB\n", big.size() / 1e6);
  std::printf("  the pass                      %9.2f ms\n", pass_ms);
  std::printf("  agent_status meanwhile        %9.2f ms\n", status_ms);
}

void write_large_log(const std::string& path, std::size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  std::string prose;
  for (int i = 0; i < 40; ++i) prose += "The parser reads each line and 中文 text builds a value for every record. ";
  std::string output;
  for (int i = 0; i < 300; ++i) output += "src/module_" + std::to_string(i) + ".cpp:12: warning: unused variable\n";
  const std::string meta = R"("uuid":"6f1c2a9e-3b7d-4c1e-9a8f-0d2e4b6c8a10","timestamp":"2025-03-05T17:30:00.000Z",)"
                           R"("cwd":"/home/user/project","sessionId":"1d2c3b4a","version":"1.0.30",)";
  std::size_t written = 0;
  for (int i = 0; written < bytes; ++i) {
    std::string line;
    switch (i % 4) {
      case 0:
        line = "{" + meta + R"("type":"user","message":{"role":"user","content":)" + json::quote(prose) + "}}";
        break;
      case 1:
        line = "{" + meta + R"("type":"assistant","message":{"role":"assistant","content":[{"type":"text","text":)" +
               json::quote(prose) +
               R"(},{"type":"tool_use","id":"t","name":"Bash","input":{"command":"make test"}}]}})";
        break;
      case 2:
        line = "{" + meta + R"("type":"user","message":{"role":"user","content":[{"type":"tool_result","content":)" +
               json::quote(output) + R"(}]},"toolUseResult":{"stdout":)" + json::quote(output) + "}}";
        break;
      default:
        line = "{" + meta +
               R"("type":"assistant","message":{"role":"assistant","content":[{"type":"text","text":"Done."}]}})";
    }
    line += '\n';
    out << line;
    written += line.size();
  }
  if (!out.good()) fail(path);
}

struct ChildRun {
  double ms;
  long peak_kb;
};

long resident_kb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Runs `work` in a child process; answers its time and its peak memory above
// what it started with.
ChildRun in_child(const std::function<void()>& work) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) fail("pipe");
  long start_kb = resident_kb();
  pid_t child = ::fork();
  if (child == 0) {
    auto t0 = Clock::now();
    work();
    double ms = ms_since(t0);
    (void)!::write(pipe_fds[1], &ms, sizeof ms);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  double ms = 0;
  (void)!::read(pipe_fds[0], &ms, sizeof ms);
  ::close(pipe_fds[0]);
  int status = 0;
  struct rusage usage {};
  if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)) fail("child");
  return {ms, usage.ru_maxrss - start_kb};
}

void large_log(const std::string& home, const std::string& root) {
  std::string path = home + "/.claude/projects/large/big.jsonl";
  if (vault::make_dirs(home + "/.claude/projects/large") != 0) fail(path);
  constexpr std::size_t kBytes = 200u << 20;
  write_large_log(path, kBytes);
  ::sync();
  struct stat st;
  ::stat(path.c_str(), &st);
  const double mb = st.st_size / 1048576.0;
  std::string note;
  auto read_once = [&] {
    int fd;
    std::string bytes;
    if (vault::open_regular_file(path, fd) != 0 || vault::read_all(fd, bytes) != 0) fail(path);
    ::close(fd);
  };
  auto convert = [&] {
    agent::NoteOutcome out = agent::session_to_note(path, root, agent::kAgentSources[0]);
    if (!out.note) fail("session_to_note: " + out.error);
  };
  in_child(read_once);  // warms the page cache
  constexpr int kReps = 3;
  std::vector<double> read_ms, convert_ms;
  long read_kb = 0, convert_kb = 0;
  for (int i = 0; i < kReps; ++i) {
    ChildRun r = in_child(read_once);
    ChildRun c = in_child(convert);
    read_ms.push_back(r.ms);
    convert_ms.push_back(c.ms);
    read_kb = std::max(read_kb, r.peak_kb);
    convert_kb = std::max(convert_kb, c.peak_kb);
  }
  double read_median = median(read_ms), convert_median = median(convert_ms);
  std::printf("one %.0f MB log\n", mb);
  std::printf("  read once                     %9.2f ms   peak %7.1f MB\n", read_median, read_kb / 1024.0);
  std::printf("  session_to_note               %9.2f ms   peak %7.1f MB\n", convert_median, convert_kb / 1024.0);
  std::printf("  ratio                         %9.2f x  (goal <= 5)\n", convert_median / read_median);
  std::printf("  peak memory / file size       %9.2f x  (goal < 3)\n", convert_kb / 1024.0 / mb);
}

}  // namespace

int main() {
  char pattern[] = "/tmp/bench-capture-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  std::string base = pattern;
  std::string home = base + "/home", root = base + "/workspace";
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);

  QuietHost host;
  runtime::Runtime* runtime = new runtime::Runtime();  // its threads outlive main
  App* app = new App{AppState{}, host, *runtime, config::build_app_config()};
  small_logs(*app, home, root);
  status_during_backlog(*app, home, root);
  large_log(home, root);

  if (vault::remove_tree(base) != 0) std::fprintf(stderr, "could not remove %s\n", base.c_str());
  std::fflush(stdout);
  ::_exit(0);
}
