#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "vault/atomic_write.hpp"
#include "vault/io_error.hpp"
#include "vault_sandbox.hpp"

namespace quillnest::vault {
namespace {

using AtomicWrite = testing::VaultSandbox;

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  while (dirent* e = dir ? ::readdir(dir) : nullptr) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  if (dir) ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

mode_t mode_of(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::uint64_t counter_of(const std::string& temp) { return std::stoull(temp.substr(temp.rfind('-') + 1)); }

TEST_F(AtomicWrite, TemporaryNamesCountUpBesideTheTarget) {
  std::string pid = std::to_string(::getpid());
  std::string first = temp_sibling_path("/w/plan.md");
  std::uint64_t n = counter_of(first);
  EXPECT_EQ(first, "/w/.plan.md.quillnest-tmp-" + pid + "-" + std::to_string(n));
  EXPECT_EQ(temp_sibling_path("/w/plan.md"), "/w/.plan.md.quillnest-tmp-" + pid + "-" + std::to_string(n + 1));
  // No file name: the dot name goes below the path itself.
  EXPECT_EQ(temp_sibling_path("/w/.."), "/w/../..quillnest-tmp-" + pid + "-" + std::to_string(n + 2));
  EXPECT_EQ(temp_sibling_path("/"), "/..quillnest-tmp-" + pid + "-" + std::to_string(n + 3));
  EXPECT_EQ(temp_sibling_path("a b.md"), ".a b.md.quillnest-tmp-" + pid + "-" + std::to_string(n + 4));
}

TEST_F(AtomicWrite, WritesAndCopiesWholeFilesAroundTheBufferSize) {
  for (size_t size : {0, 1, 8191, 8192, 8193, 3 * 8192 + 5}) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + size);
    std::string target = path("t.bin"), copy = path("copy.bin");
    write(target, "old contents");
    ASSERT_EQ(atomic_write(target, bytes), 0) << size;
    EXPECT_EQ(read(target), bytes) << size;
    ASSERT_EQ(atomic_copy(target, copy), 0) << size;
    EXPECT_EQ(read(copy), bytes) << size;
  }
  EXPECT_EQ(names_in(dir()), (std::vector<std::string>{"config", "copy.bin", "data", "home", "t.bin"}));
}

TEST_F(AtomicWrite, FailuresLeaveTheTargetAndNoTemporaryFile) {
  make_dir(path("folder"));
  write(path("folder/inside"), "x");
  struct Case {
    std::string target;
    int error;
  } cases[] = {
      {path("missing/new.md"), ENOENT},
      {path("folder"), EISDIR},  // the rename over a folder fails
  };
  for (const Case& c : cases) {
    EXPECT_EQ(atomic_write(c.target, "bytes"), c.error) << c.target;
    EXPECT_EQ(atomic_copy(path("folder/inside"), c.target), c.error) << c.target;
  }
  EXPECT_EQ(names_in(dir()), (std::vector<std::string>{"config", "data", "folder", "home"}));
  EXPECT_EQ(names_in(path("folder")), std::vector<std::string>{"inside"});
  EXPECT_EQ(io_error_text(ENOENT), "No such file or directory (os error 2)");
}

TEST_F(AtomicWrite, CopyRefusesSourcesThatAreNotRegularFilesWithoutBlocking) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
  make_dir(path("dir"));
  struct Case {
    std::string source;
    int error;
  } cases[] = {{path("fifo"), EINVAL}, {path("dir"), EISDIR}, {path("absent"), ENOENT}, {"/dev/zero", EINVAL}};
  for (const Case& c : cases) EXPECT_EQ(atomic_copy(c.source, path("t.md")), c.error) << c.source;
  EXPECT_EQ(names_in(dir()), (std::vector<std::string>{"config", "data", "dir", "fifo", "home"}));
}

TEST_F(AtomicWrite, NeverWritesThroughAPlantedTemporaryName) {
  std::string target = path("note.md");
  write(path("victim"), "untouched");
  // The next write takes the counter value after this one: plant a link there.
  std::string peek = temp_sibling_path(target);
  std::string planted = peek.substr(0, peek.rfind('-') + 1) + std::to_string(counter_of(peek) + 1);
  symlink(path("victim"), planted);
  ASSERT_EQ(atomic_write(target, "new"), 0);
  EXPECT_EQ(read(target), "new");
  EXPECT_EQ(read(path("victim")), "untouched");
  struct stat st;
  EXPECT_EQ(::lstat(planted.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(AtomicWrite, KeepsPermissionBitsOrTakesTheGivenMode) {
  std::string target = path("kept.md");
  write(target, "a");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(atomic_write(target, "b"), 0);
  EXPECT_EQ(mode_of(target), 0640u);

  std::string secret = path("secret.json");
  write(secret, "{}");
  ASSERT_EQ(::chmod(secret.c_str(), 0644), 0);
  ASSERT_EQ(atomic_write(secret, "{\"k\":1}", 0600), 0);
  EXPECT_EQ(mode_of(secret), 0600u);
  ASSERT_EQ(atomic_write(path("new-secret"), "id", 0600), 0);
  EXPECT_EQ(mode_of(path("new-secret")), 0600u);
}

TEST_F(AtomicWrite, ALinkedTargetStaysALink) {
  make_dir(path("real"));
  write(path("real/file.md"), "old");
  ::chmod(path("real/file.md").c_str(), 0600);
  symlink("real/file.md", path("hop"));  // relative, through a second link
  symlink("hop", path("link.md"));
  ASSERT_EQ(atomic_write(path("link.md"), "new"), 0);
  EXPECT_EQ(read(path("real/file.md")), "new");
  EXPECT_EQ(mode_of(path("real/file.md")), 0600u);
  struct stat st;
  ASSERT_EQ(::lstat(path("link.md").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(names_in(path("real")), std::vector<std::string>{"file.md"});
  // A dangling link gets the file it names.
  symlink("real/born.md", path("dangling.md"));
  ASSERT_EQ(atomic_write(path("dangling.md"), "born"), 0);
  EXPECT_EQ(read(path("real/born.md")), "born");
  symlink("loop", path("loop"));
  EXPECT_EQ(atomic_write(path("loop"), "x"), ELOOP);
}

TEST_F(AtomicWrite, ALinkAtTheTargetCanBeReplacedInsteadOfWrittenThrough) {
  write(path("elsewhere.md"), "kept");
  symlink("elsewhere.md", path("link.md"));
  ASSERT_EQ(atomic_write(path("link.md"), "new", std::nullopt, LinkAtTarget::Replace), 0);
  EXPECT_EQ(read(path("elsewhere.md")), "kept");
  struct stat st;
  ASSERT_EQ(::lstat(path("link.md").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(read(path("link.md")), "new");
}

TEST_F(AtomicWrite, AReaderSeesOnlyWholeVersionsWhileAnotherThreadRewrites) {
  std::string target = path("busy.md");
  const std::string a(20000, 'a'), b(9000, 'b');
  write(target, a);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 60; ++i) EXPECT_EQ(atomic_write(target, i % 2 ? a : b), 0);
    done = true;
  });
  int reads = 0;
  while (!done) {
    std::string seen = read(target);
    ASSERT_TRUE(seen == a || seen == b) << "a read saw " << seen.size() << " bytes";
    ++reads;
  }
  writer.join();
  EXPECT_GT(reads, 0);
  EXPECT_EQ(names_in(dir()), (std::vector<std::string>{"busy.md", "config", "data", "home"}));
}

}  // namespace
}  // namespace quillnest::vault
