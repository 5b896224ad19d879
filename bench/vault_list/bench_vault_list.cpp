// Times vault_list through the dispatcher (root, walk, sort, JSON) on two
// generated workspaces beside a bare readdir walk of the same tree, measured
// in the same run: what the listing costs over reading the folders.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app.hpp"
#include "config/app_config.hpp"
#include "ipc/dispatcher.hpp"
#include "vault/file_io.hpp"
#include "vault/workspace.hpp"

#include "bench_stats.hpp"
#include "quiet_host.hpp"
#include "dispatch_and_wait.hpp"

namespace {

using namespace quillnest;
using namespace quillnest::bench;

void touch(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
  ::close(fd);
}

void make_dir(const std::string& path) {
  if (vault::make_dirs(path) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

// The floor: every entry of the tree read once, folders entered, nothing else.
size_t bare_walk(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  size_t count = 0;
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0))) continue;
    ++count;
    if (e->d_type == DT_DIR) count += bare_walk(folder + "/" + e->d_name);
  }
  ::closedir(dir);
  return count;
}

std::string invoke_vault_list(App& app) {
  ipc::Answer answer = dispatch_and_wait(app, "vault_list", "{}");
  if (!answer.ok) {
    std::fprintf(stderr, "vault_list failed: %s\n", answer.body.c_str());
    std::exit(1);
  }
  return answer.body;
}

void measure(App& app, const char* label, const std::string& root) {
  vault::save_workspace_config(root);
  size_t entries = bare_walk(root);  // also warms the caches
  std::string answer = invoke_vault_list(app);
  size_t rows = static_cast<size_t>(std::count(answer.begin(), answer.end(), '{'));
  constexpr int kReps = 7;
  double bare = median_ms(kReps, [&] { bare_walk(root); });
  double listed = median_ms(kReps, [&] { invoke_vault_list(app); });
  std::printf("%s\n", label);
  std::printf("  tree entries %zu, listed rows %zu, answer %zu bytes\n", entries, rows, answer.size());
  std::printf("  bare readdir walk   %9.2f ms\n", bare);
  std::printf("  vault_list          %9.2f ms\n", listed);
  // No goal here: the listing stats, sorts and writes every entry the bare
  // walk only reads; its goal is the tree it feeds (bench_workspace_ui).
  std::printf("  ratio               %9.2f x  the bare walk (the listing adds %.2f us an entry of the tree)\n", listed / bare,
              (listed - bare) * 1000.0 / static_cast<double>(entries));
}

}  // namespace

int main() {
  char pattern[] = "/tmp/bench-vault-list-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  std::string base = pattern;
  ::setenv("HOME", (base + "/home").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);

  std::string many = base + "/many-notes";
  for (int f = 0; f < 500; ++f) {
    std::string folder = many + "/folder " + std::to_string(f);
    make_dir(folder);
    for (int n = 0; n < 100; ++n) touch(folder + "/note " + std::to_string(n) + ".md");
  }
  std::string sparse = base + "/few-notes";
  for (int f = 0; f < 100; ++f) {
    std::string folder = sparse + "/folder " + std::to_string(f);
    make_dir(folder);
    touch(folder + "/note.md");
    static const char* kinds[] = {".png", ".txt", ".json", ".html"};
    for (int n = 0; n < 2000; ++n) touch(folder + "/file " + std::to_string(n) + kinds[n % 4]);
  }

  ::sync();  // no write-back of the new trees during the measurements

  QuietHost host;
  runtime::Runtime* runtime = new runtime::Runtime();  // its threads outlive main
  App app{AppState{}, host, *runtime, config::build_app_config()};
  measure(app, "50,000 notes in 500 folders", many);
  measure(app, "100 notes in 100 folders beside 200,000 other files", sparse);

  if (vault::remove_tree(base) != 0) std::fprintf(stderr, "could not remove %s\n", base.c_str());
  std::fflush(stdout);
  ::_exit(0);
}
