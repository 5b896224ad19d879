#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "vault/file_io.hpp"
#include "vault/paths.hpp"
#include "vault/workspace.hpp"
#include "vault_commands_fixture.hpp"

namespace quillnest::vault {
namespace {

using NoteCommands = testing::VaultCommands;
using testing::args;

bool exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

std::string info(const std::string& message) { return "INFO  quillnest_app_lib::vault] " + message; }

TEST_F(NoteCommands, CreateNotesAndFoldersInTheRoot) {
  struct Case {
    const char* command;
    std::optional<std::string> name;
    std::string rel;
  } cases[] = {
      {"note_create", std::nullopt, "未命名.md"},   {"note_create", std::nullopt, "未命名 2.md"},
      {"note_create", "报告.md", "报告.md"},        {"note_create", "sub/计划 ", "计划.md"},
      {"folder_create", "未命名", "未命名文件夹"},  {"folder_create", std::nullopt, "未命名文件夹 2"},
      {"folder_create", "报告.md", "报告"},         {"folder_create", "报告", "报告 2"},
      {"folder_create", "计划.md", "计划"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path_of(c.command, args({{"name", c.name}})), ws(c.rel)) << c.command;
    EXPECT_TRUE(exists(ws(c.rel)));
  }
  EXPECT_EQ(path_of("note_create", "{}"), ws("未命名 3.md"));
  EXPECT_EQ(read(ws("未命名.md")), "");
  EXPECT_TRUE(is_folder(ws("报告 2")));
  auto lines = log_lines();
  ASSERT_EQ(lines.size(), std::size(cases) + 1);
  EXPECT_EQ(lines[0], info("新建笔记: " + ws("未命名.md")));
  EXPECT_EQ(lines[4], info("新建文件夹: " + ws("未命名文件夹")));
}

TEST_F(NoteCommands, CreateMakesTheRootOrReportsWhyNot) {
  ASSERT_EQ(::rmdir(root.c_str()), 0);
  EXPECT_EQ(path_of("note_create", "{}"), ws("未命名.md"));
  write(path("file"), "");
  use_workspace(path("ws2"));
  save_workspace_config(path("file/ws"));
  expect_refusals({
      {"note_create", "{}", "笔记目录读取失败: Not a directory (os error 20)"},
      {"folder_create", "{}", "笔记目录读取失败: Not a directory (os error 20)"},
      {"note_create", args({{"name", std::string("a\0b", 3)}}), "新建笔记失败: 越权路径: a\\u0000b"},
      {"note_create", R"({"name":1})", "invalid args `name` for command `note_create`: invalid type: integer `1`, expected a string"},
  });
}

TEST_F(NoteCommands, CreateInAReadOnlyRootReportsTheRealError) {
  ASSERT_EQ(::chmod(root.c_str(), 0555), 0);
  std::string note = ws("未命名.md");
  EXPECT_TRUE(testing::as_unprivileged_user([&] {
    ipc::Answer a = app.invoke("note_create", "{}");
    return !a.ok && a.body == "新建笔记失败: " + note + ": Permission denied (os error 13)";
  }));
  EXPECT_FALSE(exists(note));
}

TEST_F(NoteCommands, RenameKeepsTheFolderAndAvoidsEveryTakenName) {
  for (const char* f : {"a.md", "b.md", "c.markdown", "x.md", "x 2.md", "sub/n.md"}) {
    make_dir(parent_path(ws(f)).value());
    write(ws(f), f);
  }
  struct Case {
    std::string from, name, to;
  } cases[] = {
      {"a.md", "a", "a.md"},          // unchanged
      {"x 2.md", "x", "x 2.md"},      // its own name comes before a free one
      {"c.markdown", "c", "c.md"},    // always .md
      {"a.md", "b.md", "b 2.md"},
      {"sub/n.md", " 新名 ", "sub/新名.md"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path_of("note_rename", args({{"path", ws(c.from)}, {"name", c.name}})), ws(c.to)) << c.from;
    EXPECT_EQ(read(ws(c.to)), c.from);
  }
  EXPECT_EQ(read(ws("b.md")), "b.md");
  EXPECT_FALSE(exists(ws("a.md")));
  EXPECT_EQ(log_lines(), (std::vector<std::string>{info("笔记改名: " + ws("c.markdown") + " → " + ws("c.md")),
                                                   info("笔记改名: " + ws("a.md") + " → " + ws("b 2.md")),
                                                   info("笔记改名: " + ws("sub/n.md") + " → " + ws("sub/新名.md"))}));
}

TEST_F(NoteCommands, RenameAndMoveCarryOpenDocumentsAndNeverDropOne) {
  for (const char* f : {"a.md", "b.md", "Archive/b 2.md"}) {
    make_dir(parent_path(ws(f)).value());
    write(ws(f), f);
  }
  open_edited(ws("a.md"), "edited a");
  // b.md and Archive/b 2.md were deleted while open: their unsaved text must
  // survive, so their names stay taken.
  open_edited(ws("b.md"), "edited b");
  open_edited(ws("Archive/b 2.md"), "open elsewhere");
  ASSERT_EQ(::unlink(ws("b.md").c_str()), 0);
  ASSERT_EQ(::unlink(ws("Archive/b 2.md").c_str()), 0);

  EXPECT_EQ(path_of("note_rename", args({{"path", ws("a.md")}, {"name", "b"}})), ws("b 2.md"));
  expect_open(ws("b.md"), "edited b");
  expect_open(ws("b 2.md"), "edited a");

  EXPECT_EQ(path_of("note_move", args({{"path", ws("b 2.md")}, {"dest", "Archive"}})), ws("Archive/b 2 2.md"));
  expect_open(ws("Archive/b 2 2.md"), "edited a");
  expect_open(ws("Archive/b 2.md"), "open elsewhere");
  EXPECT_EQ(store().by_path.size(), 3u);
}

// doc_save after a rename or move writes the file's new place and never
// brings the old one back.
TEST_F(NoteCommands, AnOpenNoteSavesWhereItWasRenamedOrMoved) {
  make_dir(ws("F"));
  make_dir(ws("Dest"));
  const struct {
    std::string from;
    const char* command;
    std::string json_args;
    std::string to;
  } cases[] = {
      {"r.md", "note_rename", args({{"path", ws("r.md")}, {"name", "renamed"}}), "renamed.md"},
      {"m.md", "note_move", args({{"path", ws("m.md")}, {"dest", "Dest"}}), "Dest/m.md"},
      {"F/f.md", "folder_move", args({{"path", ws("F")}, {"dest", "Dest"}}), "Dest/F/f.md"},
  };
  for (const auto& c : cases) {
    write(ws(c.from), "old text");
    open_note(ws(c.from));
    ipc::Answer moved = call(c.command, c.json_args);
    ASSERT_TRUE(moved.ok) << c.command << ": " << moved.body;
    replace_text(ws(c.to), "edited text");
    EXPECT_EQ(call("doc_save", args({{"path", ws(c.to)}})).body, "null") << c.command;
    EXPECT_EQ(read(ws(c.to)), "edited text") << c.command;
    EXPECT_FALSE(exists(ws(c.from))) << c.command;
    EXPECT_EQ(call("doc_save", args({{"path", ws(c.from)}})).body, "文档不在打开列表中") << c.command;
  }
}

TEST_F(NoteCommands, RenameRefusals) {
  make_dir(ws("dir"));
  write(ws("n.md"), "");
  write(path("outside.md"), "");
  const std::string rename_refused = "重命名失败: 越权路径: ";
  const std::string kNotFound = "文件读取失败: No such file or directory (os error 2)";
  expect_refusals({
      {"note_rename", args({{"path", path("outside.md")}, {"name", "x"}}), rename_refused + path("outside.md")},
      {"note_rename", args({{"path", root}, {"name", "x"}}), rename_refused + root},
      {"note_rename", args({{"path", ws("dir")}, {"name", "x"}}), rename_refused + ws("dir")},
      // A note that has gone answers as the rename of a missing file does.
      {"note_rename", args({{"path", ws("missing.md")}, {"name", "x"}}), "重命名失败: " + kNotFound},
      {"note_rename", args({{"path", ws("gone/missing.md")}, {"name", "x"}}), "重命名失败: " + kNotFound},
      {"note_move", args({{"path", ws("missing.md")}, {"dest", "dir"}}), "移动失败: " + kNotFound},
      {"note_rename", args({{"path", path("missing.md")}, {"name", "x"}}), rename_refused + path("missing.md")},
      {"note_rename", args({{"path", ws("../ws/n.md")}, {"name", "x"}}), rename_refused + ws("../ws/n.md")},
      {"note_rename", args({{"path", ws("n.md") + std::string("\0", 1)}, {"name", "x"}}),
       rename_refused + ws("n.md") + "\\u0000"},
      {"note_rename", args({{"path", ws("n.md")}, {"name", std::string("x\0y", 3)}}),
       rename_refused + "x\\u0000y"},
  });
  EXPECT_TRUE(exists(path("outside.md")));
  EXPECT_FALSE(exists(ws("x.md"))) << "nothing is reserved before the checks";
}

TEST_F(NoteCommands, ARenameTheSystemRefusesCarriesTheDocumentText) {
  make_dir(ws("locked"));
  write(ws("locked/a.md"), "a");
  ASSERT_EQ(::chmod(ws("locked").c_str(), 0555), 0);
  std::string note = ws("locked/a.md");
  EXPECT_TRUE(testing::as_unprivileged_user([&] {
    ipc::Answer a = app.invoke("note_rename", args({{"path", note}, {"name", "b"}}));
    return !a.ok && a.body == "重命名失败: 文件读取失败: Permission denied (os error 13)";
  }));
  EXPECT_FALSE(exists(ws("locked/b.md")));
}

TEST_F(NoteCommands, MoveScenarios) {
  make_dir(ws("A"));
  for (const char* f : {"plan.md", "A/plan.md", "B.md", "A/x.md"}) write(ws(f), f);
  struct Case {
    std::string from, dest, to;
  } cases[] = {
      {"A/x.md", "A", "A/x.md"},         // into its own folder
      {"A/x.md", "/A//", "A/x.md"},
      {"plan.md", "A", "A/plan 2.md"},
      {"B.md", "New/Sub", "New/Sub/B.md"},
      {"New/Sub/B.md", "", "B.md"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(path_of("note_move", args({{"path", ws(c.from)}, {"dest", c.dest}})), ws(c.to)) << c.from;
  EXPECT_EQ(read(ws("A/plan 2.md")), "plan.md");
  EXPECT_EQ(read(ws("A/plan.md")), "A/plan.md");
  EXPECT_TRUE(is_folder(ws("New/Sub")));
  EXPECT_EQ(log_lines().size(), 3u);
  EXPECT_EQ(log_lines()[0], info("笔记移动: " + ws("plan.md") + " → " + ws("A/plan 2.md")));

  write(path("outside.md"), "");
  expect_refusals({
      {"note_move", args({{"path", ws("A/x.md")}, {"dest", "a/../b"}}), "移动失败: 非法目录: a/../b"},
      {"note_move", args({{"path", ws("A/x.md")}, {"dest", "./a"}}), "移动失败: 非法目录: ./a"},
      {"note_move", args({{"path", ws("A/x.md")}, {"dest", "a\\b"}}), "移动失败: 非法目录: a\\b"},
      {"note_move", args({{"path", ws("A/x.md")}, {"dest", std::string("a\0", 2)}}),
       "移动失败: 非法目录: a\\u0000"},
      {"note_move", args({{"path", path("outside.md")}, {"dest", ""}}), "移动失败: 越权路径: " + path("outside.md")},
      {"note_move", args({{"path", root}, {"dest", "A"}}), "移动失败: 越权路径: " + root},
      {"note_move", args({{"path", ws("A")}, {"dest", ""}}), "移动失败: 越权路径: " + ws("A")},
  });
  write(ws("blocker"), "");
  expect_refusals({{"note_move", args({{"path", ws("A/x.md")}, {"dest", "blocker/in"}}),
                           "移动失败: " + ws("blocker/in") + ": Not a directory (os error 20)"}});
}

TEST_F(NoteCommands, FolderMoveScenarios) {
  for (const char* d : {"A/B", "Archive/A", "ab"}) make_dir(ws(d));
  write(ws("A/x.md"), "x");
  write(ws("A/B/y.md"), "y");
  write(ws("ab/z.md"), "z");
  for (const char* f : {"A/x.md", "A/B/y.md", "ab/z.md"}) open_note(ws(f));
  EXPECT_EQ(path_of("folder_move", args({{"path", ws("A")}, {"dest", ""}})), ws("A"));
  EXPECT_EQ(path_of("folder_move", args({{"path", ws("A")}, {"dest", "Archive"}})), ws("Archive/A 2"));
  EXPECT_EQ(read(ws("Archive/A 2/B/y.md")), "y");
  expect_open(ws("Archive/A 2/x.md"), "x");
  expect_open(ws("Archive/A 2/B/y.md"), "y");
  expect_open(ws("ab/z.md"), "z");
  EXPECT_EQ(store().by_path.size(), 3u);
  EXPECT_EQ(log_lines(), std::vector<std::string>{info("文件夹移动: " + ws("A") + " → " + ws("Archive/A 2"))});

  std::string moved = ws("Archive/A 2");
  write(ws("file.md"), "");
  expect_refusals({
      {"folder_move", args({{"path", moved}, {"dest", "Archive/A 2/B"}}), "移动失败: 不能把文件夹移进它自己"},
      {"folder_move", args({{"path", moved}, {"dest", "Archive/A 2"}}), "移动失败: 不能把文件夹移进它自己"},
      {"folder_move", args({{"path", root}, {"dest", ""}}), "移动失败: 不能把文件夹移进它自己"},
      {"folder_move", args({{"path", moved}, {"dest", "Nowhere"}}),
       "移动失败: " + moved + ": No such file or directory (os error 2)"},
      {"folder_move", args({{"path", ws("file.md")}, {"dest", ""}}), "移动失败: 越权路径: " + ws("file.md")},
      {"folder_move", args({{"path", moved}, {"dest", "../x"}}), "移动失败: 非法目录: ../x"},
      // A folder that has gone answers as its move would, not as a path outside.
      {"folder_move", args({{"path", ws("Gone")}, {"dest", ""}}),
       "移动失败: " + ws("Gone") + ": No such file or directory (os error 2)"},
  });
  EXPECT_FALSE(exists(ws("Nowhere")));
}

TEST_F(NoteCommands, FolderMoveRenamesOnlyUnderTheStoresLock) {
  make_dir(ws("A"));
  make_dir(ws("T"));
  std::unique_lock held(store().lock);
  std::thread mover([&] { path_of("folder_move", args({{"path", ws("A")}, {"dest", "T"}})); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(is_folder(ws("A"))) << "renamed while a document command held the store";
  held.unlock();
  mover.join();
  EXPECT_TRUE(is_folder(ws("T/A")));
}

TEST_F(NoteCommands, AdoptCopiesAnOutsideFileIn) {
  make_dir(path("downloads"));
  const std::string bytes("binary\0\xFF\r\n", 10);
  struct Case {
    std::string source, rel;
  } cases[] = {
      {"downloads/.notes.txt", ".notes.md"},
      {"downloads/report.final.txt", "report.final.md"},
      {"downloads/  spaced  .txt", "spaced.md"},
      {"downloads/report.final.txt", "report.final 2.md"},
      {"downloads/ .txt", "未命名.md"},
  };
  for (const Case& c : cases) {
    write(path(c.source), bytes);
    EXPECT_EQ(path_of("note_adopt", args({{"path", path(c.source)}})), ws(c.rel));
    EXPECT_EQ(read(ws(c.rel)), bytes);
    EXPECT_TRUE(exists(path(c.source)));
  }
  EXPECT_EQ(log_lines()[0], info("收编文件: " + path("downloads/.notes.txt") + " → " + ws(".notes.md")));
  EXPECT_EQ(call("vault_list", "{}").body.find(".notes.md"), std::string::npos);
}

TEST_F(NoteCommands, AdoptRefusesWhatIsNotARegularFileBeforeReservingAName) {
  ASSERT_EQ(::mkfifo(path("pipe.txt").c_str(), 0644), 0);
  make_dir(path("folder.txt"));
  expect_refusals({
      {"note_adopt", args({{"path", path("pipe.txt")}}),
       "收编文件失败: " + path("pipe.txt") + ": Invalid argument (os error 22)"},
      {"note_adopt", args({{"path", "/dev/zero"}}), "收编文件失败: /dev/zero: Invalid argument (os error 22)"},
      {"note_adopt", args({{"path", path("folder.txt")}}),
       "收编文件失败: " + path("folder.txt") + ": Is a directory (os error 21)"},
      {"note_adopt", args({{"path", path("missing.txt")}}),
       "收编文件失败: " + path("missing.txt") + ": No such file or directory (os error 2)"},
      {"note_adopt", args({{"path", std::string("/etc/passwd\0.txt", 16)}}),
       "收编文件失败: 越权路径: /etc/passwd\\u0000.txt"},
  });
  EXPECT_EQ(call("vault_list", "{}").body, "[]");
}

TEST_F(NoteCommands, DeleteScenarios) {
  make_dir(ws("dir/inner"));
  make_dir(path("outside"));
  write(ws("dir/inner/n.md"), "");
  write(ws("a.md"), "");
  write(ws("kept.md"), "kept");
  write(path("outside/o.md"), "");
  symlink(ws("kept.md"), ws("link.md"));
  symlink(path("outside"), ws("dir/out"));   // inside the folder deleted below
  make_dir(ws("target"));
  symlink(ws("target"), ws("dirlink"));
  EXPECT_EQ(call("note_delete", args({{"path", ws("a.md")}})).body, "null");
  EXPECT_EQ(call("note_delete", args({{"path", ws("link.md")}})).body, "null");
  EXPECT_EQ(read(ws("kept.md")), "kept") << "a link is removed, not what it leads to";
  EXPECT_EQ(call("folder_delete", args({{"path", ws("dir")}})).body, "null");
  EXPECT_FALSE(exists(ws("dir")));
  EXPECT_TRUE(exists(path("outside/o.md"))) << "links inside a deleted folder are not followed";
  EXPECT_EQ(call("folder_delete", args({{"path", ws("dirlink")}})).body, "null");
  EXPECT_TRUE(is_folder(ws("target")));
  EXPECT_EQ(log_lines(), (std::vector<std::string>{info("删除笔记: " + ws("a.md")), info("删除笔记: " + ws("link.md")),
                                                   info("删除文件夹: " + ws("dir")), info("删除文件夹: " + ws("dirlink"))}));

  symlink(path("outside"), ws("leak"));
  expect_refusals({
      {"note_delete", args({{"path", path("outside/o.md")}}), "删除笔记失败: 越权路径: " + path("outside/o.md")},
      {"note_delete", args({{"path", ws("leak/o.md")}}), "删除笔记失败: 越权路径: " + ws("leak/o.md")},
      {"note_delete", args({{"path", root}}), "删除笔记失败: 越权路径: " + root},
      {"note_delete", args({{"path", ws("target")}}), "删除笔记失败: " + ws("target") + ": Is a directory (os error 21)"},
      {"note_delete", args({{"path", ws("kept.md") + std::string("\0", 1)}}),
       "删除笔记失败: 越权路径: " + ws("kept.md") + "\\u0000"},
      {"folder_delete", args({{"path", ws("kept.md")}}), "删除笔记失败: 越权路径: " + ws("kept.md")},
      {"folder_delete", args({{"path", root}}), "删除笔记失败: 越权路径: " + root},
      {"folder_delete", args({{"path", root + "/"}}), "删除笔记失败: 越权路径: " + root + "/"},
      {"folder_delete", args({{"path", path("outside")}}), "删除笔记失败: 越权路径: " + path("outside")},
      {"folder_delete", args({{"path", ws("leak")}}), "删除笔记失败: 越权路径: " + ws("leak")},
      // What has gone answers as its deletion would, not as a path outside.
      {"note_delete", args({{"path", ws("gone/missing.md")}}),
       "删除笔记失败: " + ws("gone/missing.md") + ": No such file or directory (os error 2)"},
      {"folder_delete", args({{"path", ws("gone")}}), "删除笔记失败: " + ws("gone") + ": No such file or directory (os error 2)"},
      {"note_delete", args({{"path", path("missing.md")}}), "删除笔记失败: 越权路径: " + path("missing.md")},
  });
  EXPECT_TRUE(exists(path("outside/o.md")));
  EXPECT_TRUE(is_folder(root));
}

}  // namespace
}  // namespace quillnest::vault
