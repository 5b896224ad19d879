// Symbolic links planted in and around the workspace, given to every vault
// command through the dispatcher: nothing outside the workspace changes,
// every refusal carries the guard's text, and the workspace still works.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "vault_commands_fixture.hpp"

namespace quillnest::vault {
namespace {

using testing::args;

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Every entry below `dir` with its type, bytes or link target and mode;
// links are recorded, never followed.
void snapshot(const std::string& dir, const std::string& rel, std::vector<std::string>& out) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d))
    if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..") names.emplace_back(e->d_name);
  ::closedir(d);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string path = dir + "/" + name, line = rel + name + " ";
    struct stat st;
    ::lstat(path.c_str(), &st);
    line += std::to_string(st.st_mode) + " ";
    if (S_ISLNK(st.st_mode)) {
      char target[4096];
      ssize_t n = ::readlink(path.c_str(), target, sizeof target);
      line += "-> " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
    } else if (S_ISREG(st.st_mode)) {
      line += file_bytes(path);
    }
    out.push_back(line);
    if (S_ISDIR(st.st_mode)) snapshot(path, rel + name + "/", out);
  }
}

std::vector<std::string> tree(const std::string& dir) {
  std::vector<std::string> out;
  snapshot(dir, "", out);
  return out;
}

class LinkAttacks : public testing::VaultCommands {
 protected:
  void SetUp() override {
    VaultCommands::SetUp();
    outside = path("outside");
    make_dir(outside + "/dir");
    write(outside + "/victim.md", "victim");
    write(outside + "/dir/inner.md", "inner");
    write(outside + "/dir/pic.png", "\x89PNG");
    write(ws("note.md"), "note");
    make_dir(ws("folder"));
    write(ws("folder/f.md"), "f");
    // Outside, pointing in.
    symlink(ws("note.md"), outside + "/to_note.md");
    symlink(ws("folder"), outside + "/to_folder");
    // Inside, pointing out; and the root itself.
    symlink(outside + "/dir", ws("out"));
    symlink(outside + "/victim.md", ws("leak.md"));
    symlink(outside + "/dir", ws("images"));
    symlink(outside + "/dir", ws("exports"));
    symlink(root, ws("rootlink"));
    before = tree(outside);
  }

  std::string outside;
  std::vector<std::string> before;
};

std::string export_args(const std::string& note, const std::optional<std::string>& dir) {
  return "{\"path\":" + json::quote(note) + ",\"styleId\":\"\",\"pageCss\":\"\",\"styleName\":\"\"," +
         "\"blocks\":[{\"html\":\"<p>x</p>\"}],\"dir\":" + (dir ? json::quote(*dir) : "null") + "}";
}

TEST_F(LinkAttacks, NothingOutsideChangesAndEveryRefusalHasTheGuardsText) {
  const std::string to_note = outside + "/to_note.md", to_folder = outside + "/to_folder";
  const std::string refused_delete = "删除笔记失败: 越权路径: ", refused_rename = "重命名失败: 越权路径: ",
                    refused_move = "移动失败: 越权路径: ", refused_adopt = "收编文件失败: 越权路径: ";
  expect_refusals({
      // A link outside that points at a note or a folder inside.
      {"note_delete", args({{"path", to_note}}), refused_delete + to_note},
      {"note_rename", args({{"path", to_note}, {"name", "x"}}), refused_rename + to_note},
      {"note_move", args({{"path", to_note}, {"dest", "folder"}}), refused_move + to_note},
      {"folder_move", args({{"path", to_folder}, {"dest", ""}}), refused_move + to_folder},
      {"folder_delete", args({{"path", to_folder}}), refused_delete + to_folder},
      // A link inside that leads out, as the entry or on the way to it.
      {"note_delete", args({{"path", ws("leak.md")}}), refused_delete + ws("leak.md")},
      {"note_rename", args({{"path", ws("leak.md")}, {"name", "x"}}), refused_rename + ws("leak.md")},
      {"note_move", args({{"path", ws("out/inner.md")}, {"dest", ""}}), refused_move + ws("out/inner.md")},
      {"folder_move", args({{"path", ws("out")}, {"dest", "folder"}}), refused_move + ws("out")},
      {"folder_delete", args({{"path", ws("out")}}), refused_delete + ws("out")},
      // A folder link inside that leads out, as a destination.
      {"note_move", args({{"path", ws("note.md")}, {"dest", "out"}}), refused_move + ws("out")},
      {"note_move", args({{"path", ws("note.md")}, {"dest", "out/new/sub"}}), refused_move + ws("out/new/sub")},
      {"folder_move", args({{"path", ws("folder")}, {"dest", "out"}}), refused_move + ws("out")},
      {"image_save", args({{"data", "iVBORw0KGgo="}, {"mime", "image/png"}}), refused_adopt + ws("images")},
      {"image_read", args({{"rel", "images/pic.png"}}), "收编文件失败: 非法图片路径: images/pic.png"},
      {"doc_export", export_args(ws("note.md"), std::nullopt), refused_adopt + ws("exports")},
      // A link to the root itself.
      {"folder_move", args({{"path", ws("rootlink")}, {"dest", "folder"}}), "移动失败: 不能把文件夹移进它自己"},
      {"folder_delete", args({{"path", ws("rootlink")}}), refused_delete + ws("rootlink")},
      {"note_delete", args({{"path", ws("rootlink")}}), refused_delete + ws("rootlink")},
  });
  // As a destination the root's link leads where the entries already are.
  EXPECT_EQ(path_of("note_move", args({{"path", ws("note.md")}, {"dest", "rootlink"}})), ws("note.md"));
  EXPECT_EQ(path_of("folder_move", args({{"path", ws("folder")}, {"dest", "rootlink"}})), ws("folder"));

  EXPECT_EQ(tree(outside), before);
  EXPECT_EQ(read(ws("note.md")), "note");
  EXPECT_EQ(read(ws("folder/f.md")), "f");
}

TEST_F(LinkAttacks, TheWorkspaceStillWorks) {
  EXPECT_EQ(path_of("note_move", args({{"path", ws("note.md")}, {"dest", "folder"}})), ws("folder/note.md"));
  EXPECT_EQ(path_of("note_move", args({{"path", ws("folder/note.md")}, {"dest", ""}})), ws("note.md"));
  EXPECT_EQ(path_of("note_rename", args({{"path", ws("note.md")}, {"name", "renamed"}})), ws("renamed.md"));
  // A path that leads in through a link outside acts on the folder inside.
  EXPECT_EQ(call("note_delete", args({{"path", outside + "/to_folder/f.md"}})).body, "null");
  EXPECT_FALSE(exists(ws("folder/f.md")));
  EXPECT_EQ(call("folder_delete", args({{"path", ws("folder")}})).body, "null");

  // A folder the user chose for an export is used wherever it lies.
  ipc::Answer exported = call("doc_export", export_args(ws("renamed.md"), path("chosen")));
  ASSERT_TRUE(exported.ok) << exported.body;
  EXPECT_EQ(*json::parse(exported.body).find("path")->as_string(), path("chosen/renamed.html"));
  // With real folders in place of the links, images and exports go there.
  ASSERT_EQ(::unlink(ws("images").c_str()), 0);
  ASSERT_EQ(::unlink(ws("exports").c_str()), 0);
  ipc::Answer image = call("image_save", args({{"data", "iVBORw0KGgo="}, {"mime", "image/png"}}));
  EXPECT_TRUE(image.ok && image.body.starts_with("\"images/paste-")) << image.body;
  exported = call("doc_export", export_args(ws("renamed.md"), std::nullopt));
  ASSERT_TRUE(exported.ok) << exported.body;
  EXPECT_EQ(*json::parse(exported.body).find("path")->as_string(), ws("exports/renamed.html"));

  EXPECT_EQ(tree(outside), before);
}

}  // namespace
}  // namespace quillnest::vault
