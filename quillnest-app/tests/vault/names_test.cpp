#include <sys/stat.h>

#include <cerrno>

#include "vault/names.hpp"
#include "vault/paths.hpp"
#include "vault_sandbox.hpp"

namespace quillnest::vault {
namespace {

using Names = testing::VaultSandbox;

TEST(NoteTitle, FromTheUsersText) {
  const std::pair<std::optional<std::string_view>, std::string_view> cases[] = {
      {std::nullopt, "未命名"},
      {"", "未命名"},
      {"   ", "未命名"},
      {"...", "未命名"},
      {"..", "未命名"},
      {"a/..", "未命名"},
      {"a/.", "a"},
      {"a/b.md", "b"},
      {"dir/", "dir"},
      {"  .hidden.md  ", "hidden"},
      {"x.md.md", "x.md"},
      {"x.MD", "x.MD"},
      {"x.markdown", "x"},
      {"x.markdown.md", "x.markdown"},
      {"报告 ", "报告"},
      {"\xE3\x80\x80全角\xE2\x80\x83.md\xC2\xA0", "全角"},
      {". .md", "未命名"},
      {"a\\b.md", "a\\b"},  // only "/" separates names here
      {"C:", "C:"},
      {"a: b?*", "a: b?*"},
  };
  for (auto& [name, title] : cases) EXPECT_EQ(note_title_from_name(name), title) << name.value_or("<none>");
}

TEST(PathParts, StemExtensionAndNames) {
  struct Case {
    std::string_view name, stem;
    std::optional<std::string_view> extension;
  } cases[] = {
      {"plan.md", "plan", "md"},   {"a.tar.gz", "a.tar", "gz"}, {".bashrc", ".bashrc", std::nullopt},
      {"..", "..", std::nullopt},  {"README", "README", std::nullopt}, {"x.", "x", ""},
      {"..x", ".", "x"},           {".md", ".md", std::nullopt},
  };
  for (const Case& c : cases) {
    auto [stem, extension] = split_extension(c.name);
    EXPECT_EQ(stem, c.stem) << c.name;
    EXPECT_EQ(extension, c.extension) << c.name;
  }
  EXPECT_EQ(file_name("/w/a.md/"), "a.md");
  EXPECT_EQ(file_name("/w/x/."), "x");
  EXPECT_EQ(file_name("/w/.."), std::nullopt);
  EXPECT_EQ(file_name("/"), std::nullopt);
  EXPECT_EQ(file_name("."), std::nullopt);
  EXPECT_EQ(parent_path("/w//a.md"), "/w");
  EXPECT_EQ(parent_path("/a"), "/");
  EXPECT_EQ(parent_path("/"), std::nullopt);
  EXPECT_EQ(relative_to("/w/x//y.md", "/w/"), "x/y.md");
  EXPECT_EQ(relative_to("/w2/y.md", "/w"), std::nullopt);
  EXPECT_EQ(join_path("/w/", "a"), "/w/a");
}

TEST(FileKinds, ByExtension) {
  EXPECT_TRUE(is_pdf("/w/x.PDF"));
  EXPECT_TRUE(is_pdf("x.pDf"));
  EXPECT_FALSE(is_pdf("/w/.pdf"));
  EXPECT_FALSE(is_pdf("x.pdf.txt"));
  EXPECT_FALSE(is_pdf("/w/pdf"));
  EXPECT_EQ(image_extension("a.JPEG"), "jpg");
  EXPECT_EQ(image_extension("a.Png"), "png");
  EXPECT_EQ(image_extension("a.svg"), "svg");
  EXPECT_EQ(image_extension("a.bmp"), std::nullopt);
  EXPECT_EQ(image_extension("a.\xFF"), std::nullopt);
  EXPECT_TRUE(is_html("x.HTM"));
  EXPECT_TRUE(is_html("x.html"));
  EXPECT_FALSE(is_html("x.xhtml"));
}

TEST(SafeRelativeDir, PlainNamesOnly) {
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"", ""},
      {"/", ""},
      {"Archive", "Archive"},
      {"a//b/", "a/b"},
      {"/New/Sub", "New/Sub"},
      {"中文/ 空格 ", "中文/ 空格 "},
      {"a/../b", std::nullopt},
      {"./a", std::nullopt},
      {"a/.", std::nullopt},
      {"..", std::nullopt},
      {"a\\b", std::nullopt},
      {"C:", std::nullopt},
      {"x/c:y", std::nullopt},
      {std::string_view("a\0b", 3), std::nullopt},
  };
  for (auto& [dest, dir] : cases) EXPECT_EQ(safe_relative_dir(dest), dir) << dest;
}

// The folder `path`, held open as the commands hold it.
Folder opened(const std::string& path) {
  Folder folder;
  EXPECT_EQ(Folder::open(path, folder), 0) << path;
  return folder;
}

TEST_F(Names, UniqueNotePathReservesTheFirstFreeName) {
  std::string path = this->path("ws");
  make_dir(path);
  write(path + "/a.md", "x");
  write(path + "/a 2.md", "x");
  Folder folder = opened(path);
  PathResult r = unique_note_path(folder, "a", std::nullopt);
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(r.path, path + "/a 3.md");
  EXPECT_EQ(r.name, "a 3.md");
  EXPECT_EQ(read(r.path), "");
  r = unique_note_path(folder, "a", "a.md");
  EXPECT_EQ(r.path, path + "/a.md");
  EXPECT_EQ(read(r.path), "x");
  symlink(path + "/nowhere", path + "/b.md");  // a dangling link holds its name
  EXPECT_EQ(unique_note_path(folder, "b", std::nullopt).path, path + "/b 2.md");
}

TEST_F(Names, UniqueNotePathReportsARefusalInsteadOfAFreeName) {
  std::string path = this->path("ro");
  make_dir(path);
  ASSERT_EQ(::chmod(path.c_str(), 0555), 0);
  EXPECT_TRUE(testing::as_unprivileged_user([&] {
    PathResult r = unique_note_path(opened(path), "a", std::nullopt);
    return r.error == EACCES && r.path == path + "/a.md";
  }));
}

TEST_F(Names, FolderAndMoveTargetsSkipEveryExistingEntry) {
  std::string folder = path("ws");
  make_dir(folder);
  write(folder + "/新", "");
  write(folder + "/plan.md", "");
  write(folder + "/plan 2.md", "");
  write(folder + "/README", "");
  write(folder + "/.env", "");
  EXPECT_EQ(unique_folder_name(opened(folder), "新"), "新 2");
  EXPECT_EQ(unique_folder_name(opened(folder), "旧"), "旧");
  EXPECT_EQ(unique_move_target(folder, "plan.md", std::nullopt), folder + "/plan 3.md");
  EXPECT_EQ(unique_move_target(folder, "plan.md", folder + "/plan.md"), folder + "/plan.md");
  EXPECT_EQ(unique_move_target(folder, "README", std::nullopt), folder + "/README 2");
  EXPECT_EQ(unique_move_target(folder, ".env", std::nullopt), folder + "/.env 2");
  EXPECT_EQ(nth_move_name("a.tar.gz", 4), "a.tar 4.gz");
}

}  // namespace
}  // namespace quillnest::vault
