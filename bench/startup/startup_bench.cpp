// Start-up of the application: time from exec to the first frame of the
// mounted front-end, and the resident memory of all its processes (main, web
// and network) once what fills in after that frame is shown and the program
// is idle, against a bare web view window measured in the same run and drawn
// the way the application draws on this machine (beside it, the same window
// with WebKit's default composited layers, which is not the goal's
// baseline); the phases of a start; then the size of the front-end's scripts
// and styles as built and as embedded (Brotli).
#include <brotli/encode.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_stats.hpp"

namespace {

using namespace quillnest::bench;

struct Sample {
  double first_frame_ms;
  double rss_mib;
  std::map<std::string, double> phases_ms;    // from exec
  std::map<std::string, double> process_mib;  // by kind of process
  std::map<std::string, double> kind_mib;     // by process and what its mappings hold
};

std::map<int, int> parent_of_all() {
  std::map<int, int> parents;
  DIR* proc = opendir("/proc");
  while (dirent* e = readdir(proc)) {
    int pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    size_t close = line.rfind(')');
    std::istringstream rest(line.substr(close + 2));
    char state;
    int ppid;
    rest >> state >> ppid;
    parents[pid] = ppid;
  }
  closedir(proc);
  return parents;
}

// What a mapping holds, by its path in /proc/<pid>/smaps: the breakdown
// that tells the page's own memory from the code and fonts it touched.
std::string mapping_kind(const std::string& path) {
  if (path == "[heap]") return "malloc heap";
  if (path.empty() || path.starts_with('[') || path.starts_with("/memfd:") || path.starts_with("/SYSV") ||
      path.ends_with("(deleted)"))
    return "anonymous";
  for (const char* font : {".ttf", ".ttc", ".otf", ".pfb", ".woff", ".woff2"})
    if (path.ends_with(font)) return "fonts";
  bool library = path.find(".so") != std::string::npos;
  if (!path.starts_with("/usr/") && !path.starts_with("/lib")) return "program";
  return library ? "libraries" : "other files";
}

// Proportional resident memory, in total and by what the mappings hold:
// shared pages are split among their users, so the sum over the processes
// does not count the libraries several times.
std::map<std::string, double> pss_kib_by_kind(int pid) {
  std::map<std::string, double> kinds;
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  std::string line, kind;
  while (std::getline(smaps, line)) {
    if (line.starts_with("Pss:")) {
      kinds[kind] += std::atof(line.c_str() + 4);
      continue;
    }
    // A mapping's header: "start-end perms offset dev inode [path]".
    size_t dash = line.find('-'), space = line.find(' ');
    if (dash == std::string::npos || space == std::string::npos || dash > space || line.find(':') < space) continue;
    std::istringstream fields(line);
    std::string range, perms, offset, dev, inode, path;
    fields >> range >> perms >> offset >> dev >> inode;
    std::getline(fields >> std::ws, path);
    kind = mapping_kind(path);
  }
  return kinds;
}

// A process and all its descendants (the web and network processes).
std::vector<int> process_tree(int root) {
  auto parents = parent_of_all();
  std::vector<int> tree{root};
  for (size_t i = 0; i < tree.size(); ++i)
    for (auto [pid, ppid] : parents)
      if (ppid == tree[i]) tree.push_back(pid);
  return tree;
}

std::string process_kind(int pid, int root) {
  if (pid == root) return "main";
  std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
  std::string comm;
  std::getline(file, comm);
  if (comm.starts_with("WebKitWeb")) return "web";
  if (comm.starts_with("WebKitNetwork")) return "network";
  return comm;
}

// The memory of each process and, keyed "process: kind", of what it holds.
struct TreeMemory {
  std::map<std::string, double> process_mib, kind_mib;
};

TreeMemory tree_memory(int root) {
  TreeMemory memory;
  for (int pid : process_tree(root)) {
    std::string process = process_kind(pid, root);
    for (auto [kind, kib] : pss_kib_by_kind(pid)) {
      memory.process_mib[process] += kib / 1024.0;
      memory.kind_mib[process + ": " + kind] += kib / 1024.0;
    }
  }
  return memory;
}

// The report's "phase=epoch-ms" pairs, as milliseconds from `exec_ms`.
std::map<std::string, double> phases_from(const std::string& line, double exec_ms) {
  std::map<std::string, double> phases;
  std::istringstream words(line);
  std::string word;
  while (words >> word) {
    size_t eq = word.find('=');
    if (eq == std::string::npos) continue;
    phases[word.substr(0, eq)] = std::atof(word.c_str() + eq + 1) - exec_ms;
  }
  return phases;
}

void kill_tree(int root) {
  for (int pid : process_tree(root)) kill(pid, SIGKILL);
  waitpid(root, nullptr, 0);
}

double epoch_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

Sample run_once(const char* binary, const std::vector<const char*>& args, const std::string& home) {
  int out[2];
  if (pipe(out) != 0) std::exit(1);
  auto start = Clock::now();
  double exec_ms = epoch_ms();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    setenv("QUILLNEST_REPORT_FIRST_FRAME", "1", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    std::vector<char*> argv{const_cast<char*>(binary)};
    for (const char* arg : args) argv.push_back(const_cast<char*>(arg));
    argv.push_back(nullptr);
    execv(binary, argv.data());
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buf[4096];
  ssize_t n;
  auto has_line = [&](const char* key) {
    size_t at = text.find(key);
    return at != std::string::npos && text.find('\n', at) != std::string::npos;
  };
  // A start that never gets there fails the run instead of hanging it.
  auto read_until = [&](const char* key) {
    auto deadline = Clock::now() + std::chrono::seconds(30);
    pollfd fd{out[0], POLLIN, 0};
    while (!has_line(key)) {
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
      if (left <= 0 || poll(&fd, 1, left) <= 0 || (n = read(out[0], buf, sizeof buf)) <= 0) return;
      text.append(buf, n);
    }
  };
  read_until("first-frame");
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  // What fills in after the first frame; the memory is taken once it is all there.
  read_until("shown=");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  TreeMemory memory = tree_memory(pid);
  kill_tree(pid);
  close(out[0]);
  size_t at = text.find("first-frame");
  if (!has_line("first-frame") || !has_line("shown=")) {
    std::fprintf(stderr, "%s did not report a first frame and what it shows after\n", binary);
    std::exit(1);
  }
  double total = 0;
  for (auto [process, mib] : memory.process_mib) total += mib;
  return {ms, total, phases_from(text.substr(at), exec_ms), memory.process_mib, memory.kind_mib};
}

struct Summary {
  double frame_median, frame_max, rss_median, rss_max;
};

// One series of starts: a program in a home of its own.
struct Series {
  const char* name;
  const char* binary;
  std::vector<const char*> args;
  std::string home;
  std::vector<Sample> samples;

  void sample() { samples.push_back(run_once(binary, args, home)); }
  std::vector<double> values(double Sample::*field) const {
    std::vector<double> v;
    for (const Sample& s : samples) v.push_back(s.*field);
    return v;
  }
  // The median of one entry of a per-sample map; negative when never seen.
  double median_of(std::map<std::string, double> Sample::*field, const std::string& key) const {
    std::vector<double> v;
    for (const Sample& s : samples)
      if (auto it = (s.*field).find(key); it != (s.*field).end()) v.push_back(it->second);
    return v.empty() ? -1 : median(v);
  }
  Summary summary() const {
    std::vector<double> frames = values(&Sample::first_frame_ms), rss = values(&Sample::rss_mib);
    Summary sum{median(frames), *std::max_element(frames.begin(), frames.end()), median(rss),
                *std::max_element(rss.begin(), rss.end())};
    std::printf("%-24s first frame: median %7.1f ms, max %7.1f ms | memory (PSS): median %6.1f MiB, max %6.1f MiB\n",
                name, sum.frame_median, sum.frame_max, sum.rss_median, sum.rss_max);
    return sum;
  }
};

// One row per key of the per-sample map, ordered by the first series' medians
// (keys it lacks by the next series'), one column of medians per series.
void print_table(const char* title, const std::vector<Series*>& series,
                 std::map<std::string, double> Sample::*field, const char* format) {
  std::vector<std::pair<double, std::string>> rows;
  std::map<std::string, bool> seen;
  for (const Series* s : series)
    for (const Sample& sample : s->samples)
      for (const auto& [key, value] : sample.*field) seen[key] = true;
  for (const auto& [key, _] : seen)
    for (const Series* s : series)
      if (double m = s->median_of(field, key); m >= 0) {
        rows.emplace_back(m, key);
        break;
      }
  std::sort(rows.begin(), rows.end());
  int width = std::max(16, static_cast<int>(std::strlen(title)) - 2);
  for (const auto& [_, key] : rows) width = std::max(width, static_cast<int>(key.size()));
  std::printf("%-*s", width + 2, title);
  for (const Series* s : series) std::printf(" %24s", s->name);
  std::printf("\n");
  for (const auto& [_, key] : rows) {
    std::printf("  %-*s", width, key.c_str());
    for (const Series* s : series) {
      double m = s->median_of(field, key);
      if (m < 0)
        std::printf(" %24s", "-");
      else
        std::printf(format, m);
    }
    std::printf("\n");
  }
}

std::string fresh_home() {
  char tmpl[] = "/tmp/quillnest-bench-XXXXXX";
  return mkdtemp(tmpl);
}

// A workspace of 50,000 notes in 500 folders, where the default one lies.
void seed_notes(const std::string& home) {
  std::string root = home + "/Documents/quillnest";
  for (int f = 0; f < 500; ++f) {
    std::string folder = root + "/文件夹 " + std::to_string(f);
    std::filesystem::create_directories(folder);
    for (int n = 0; n < 100; ++n) std::ofstream(folder + "/笔记 " + std::to_string(n) + ".md") << "# 笔记 " << n << "\n";
  }
}

size_t brotli_size(const std::string& bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data())))
    return bytes.size();
  return size;
}

// The scripts and styles of the built front-end, as the program embeds them.
void report_bundle(const char* dist) {
  struct Total {
    size_t files = 0, raw = 0, brotli = 0;
  };
  std::map<std::string, Total> totals;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dist, ec)) {
    std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".js" && ext != ".css")) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The page's own script and sheet are loaded at start; the chunks when needed.
    bool at_start = entry.path().filename().string().starts_with("index-");
    Total& t = totals[ext.substr(1) + (at_start ? " at start" : " later")];
    t.files++;
    t.raw += bytes.size();
    t.brotli += brotli_size(bytes);
  }
  if (totals.empty()) {
    std::printf("front-end bundle: no scripts or styles under %s\n", dist);
    return;
  }
  for (const auto& [kind, t] : totals)
    std::printf("front-end %-12s: %zu file(s), %8.1f KiB built, %7.1f KiB embedded (Brotli)\n", kind.c_str(), t.files,
                t.raw / 1024.0, t.brotli / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  // On a shared machine the median of five starts moved by a third between
  // runs of one build; fifteen hold it within a few per cent.
  int runs = argc > 1 ? std::atoi(argv[1]) : 15;
  pid_t xvfb = 0;
  if (!std::getenv("DISPLAY")) {
    xvfb = fork();
    if (xvfb == 0) {
      execlp("Xvfb", "Xvfb", ":97", "-screen", "0", "1400x900x24", "-nolisten", "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    setenv("DISPLAY", ":97", 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
  }
  std::printf("start-up over %d runs, interleaved (exec to first frame; proportional resident memory of all "
              "processes 1.5 s after all is shown); load %s\n",
              runs, load_average().c_str());
  // The baselines draw as the program does here; the composited ones as WebKit would by default.
  Series base{"baseline", BASELINE_BINARY, {}, fresh_home(), {}};
  Series cjk{"baseline, Chinese page", BASELINE_BINARY, {"cjk"}, fresh_home(), {}};
  Series base_composited{"baseline, composited", BASELINE_BINARY, {"composited"}, fresh_home(), {}};
  Series cjk_composited{"Chinese page, composited", BASELINE_BINARY, {"cjk", "composited"}, fresh_home(), {}};
  Series app{"quillnest", QUILLNEST_BINARY, {}, fresh_home(), {}};
  Series large{"quillnest 50,000 notes", QUILLNEST_BINARY, {}, fresh_home(), {}};
  const std::vector<Series*> all{&app, &large, &base, &cjk, &base_composited, &cjk_composited};
  seed_notes(large.home);
  for (Series* s : all) run_once(s->binary, s->args, s->home);  // warm the page cache
  for (int i = 0; i < runs; ++i)
    for (Series* s : all) s->sample();
  Summary bare = base.summary();
  Summary floor = cjk.summary();
  std::printf("  (not the goal's baseline: the floor of a page that shows Chinese text, %.2fx and %.2fx of it)\n",
              floor.frame_median / bare.frame_median, floor.rss_median / bare.rss_median);
  Summary composited = base_composited.summary();
  Summary floor_composited = cjk_composited.summary();
  std::printf("  (not the goal's baselines: composited layers, %.2fx and %.2fx of the baseline; "
              "the Chinese page %.2fx and %.2fx of its floor)\n",
              composited.frame_median / bare.frame_median, composited.rss_median / bare.rss_median,
              floor_composited.frame_median / floor.frame_median, floor_composited.rss_median / floor.rss_median);
  for (Series* s : {&app, &large}) {
    Summary sum = s->summary();
    std::printf("  ratio to a bare web view window drawn alike: first frame %.2fx, memory %.2fx (goal: 1.25x each); "
                "to the Chinese page %.2fx, %.2fx; to the composited window %.2fx, %.2fx\n",
                sum.frame_median / bare.frame_median, sum.rss_median / bare.rss_median,
                sum.frame_median / floor.frame_median, sum.rss_median / floor.rss_median,
                sum.frame_median / composited.frame_median, sum.rss_median / composited.rss_median);
  }
  print_table("phase, median ms", all, &Sample::phases_ms, " %24.1f");
  print_table("memory, median MiB", all, &Sample::process_mib, " %24.1f");
  print_table("memory by what it holds, median MiB", all, &Sample::kind_mib, " %24.1f");
  std::printf("load %s\n", load_average().c_str());
  for (Series* s : all) std::filesystem::remove_all(s->home);
  report_bundle(FRONTEND_DIST);
  if (xvfb > 0) kill(xvfb, SIGTERM);
}
