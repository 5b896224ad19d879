// The anonymous installation id: what a file in place of `anon_id` yields,
// and the cache that holds the first id for the rest of the process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "online/anon_id.hpp"
#include "shell/sandbox.hpp"

namespace quillnest {
namespace {

namespace fs = std::filesystem;

class AnonIdTest : public ::testing::Test {
 protected:
  fs::path folder() const { return sandbox.root() / "roaming"; }
  fs::path file() const { return folder() / "anon_id"; }
  online::AnonIdCache::FolderLookup lookup() const {
    return [this] { return std::optional<std::string>(folder().string()); };
  }
  void write_file(const std::string& bytes) {
    fs::create_directories(folder());
    std::ofstream(file(), std::ios::binary) << bytes;
  }
  std::string read_file() const {
    std::ifstream in(file(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  testing::Sandbox sandbox;
};

bool is_generated(const std::string& id) { return std::regex_match(id, std::regex("[0-9a-f]{64}")); }

TEST(AnonIdGenerate, SixtyFourLowercaseHexDigitsThatDifferEachTime) {
  std::optional<std::string> a = online::generate_anon_id(), b = online::generate_anon_id();
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(is_generated(*a)) << *a;
  EXPECT_NE(*a, *b);
}

TEST_F(AnonIdTest, FileContentsTable) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<std::string> kept;  // the id read; none: a new one is made and written
  };
  const Case cases[] = {
      {"spaces and a line end around", "  abc-123 \r\n", "abc-123"},
      {"several lines", "\tfirst\nsecond \n", "first\nsecond"},
      {"a byte-order mark stays", "\xEF\xBB\xBFid", "\xEF\xBB\xBFid"},
      {"any short text is kept", "x", "x"},
      {"empty", "", std::nullopt},
      {"only no-break and ideographic spaces", "\xC2\xA0\xE3\x80\x80 \n", std::nullopt},
      {"UTF-16 with its byte-order mark", std::string("\xFF\xFEi\0d\0", 6), std::nullopt},
      {"not UTF-8", "ab\xC3", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(c.bytes);
    online::AnonIdCache cache(lookup());
    std::optional<std::string> id = cache.get();
    ASSERT_TRUE(id);
    if (c.kept) {
      EXPECT_EQ(*id, *c.kept);
      EXPECT_EQ(read_file(), c.bytes) << "a usable file is never rewritten";
    } else {
      EXPECT_TRUE(is_generated(*id)) << *id;
      EXPECT_EQ(read_file(), *id) << "exactly the 64 characters, no line end";
    }
  }
}

TEST_F(AnonIdTest, MissingFileIsMadeWithTheFolderAndOnlyForTheUser) {
  online::AnonIdCache cache(lookup());
  std::optional<std::string> id = cache.get();
  ASSERT_TRUE(id && is_generated(*id));
  EXPECT_EQ(read_file(), *id);
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The next run reads it back.
  online::AnonIdCache next_run(lookup());
  EXPECT_EQ(next_run.get(), id);
}

TEST_F(AnonIdTest, EditsAfterTheFirstCallChangeNothingForTheProcess) {
  write_file("first\n");
  online::AnonIdCache cache(lookup());
  EXPECT_EQ(cache.get(), "first");
  write_file("second");
  EXPECT_EQ(cache.get(), "first");
  fs::remove(file());
  EXPECT_EQ(cache.get(), "first");
}

TEST_F(AnonIdTest, FolderInPlaceOfTheFileGivesOneFreshIdPerRun) {
  fs::create_directories(file());
  online::AnonIdCache run1(lookup()), run2(lookup());
  std::optional<std::string> a = run1.get(), b = run2.get();
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(is_generated(*a));
  EXPECT_EQ(run1.get(), a);
  EXPECT_NE(a, b);
  EXPECT_TRUE(fs::is_directory(file()));
}

TEST_F(AnonIdTest, UnresolvableFolderYieldsNothingAndCachesNothing) {
  bool resolvable = false;
  online::AnonIdCache cache([&]() -> std::optional<std::string> {
    if (!resolvable) return std::nullopt;
    return folder().string();
  });
  EXPECT_EQ(cache.get(), std::nullopt);
  resolvable = true;
  std::optional<std::string> id = cache.get();
  ASSERT_TRUE(id);
  resolvable = false;
  EXPECT_EQ(cache.get(), id);
}

}  // namespace
}  // namespace quillnest
