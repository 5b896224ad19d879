// A save never writes over a change another program made to the file since
// this program last read or wrote it; the page's text can go beside it.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>

#include "documents/documents_fixture.hpp"
#include "vault/atomic_write.hpp"

namespace quillnest::documents::testing {
namespace {

using OutsideChanges = DocumentsTest;

// Sets the file's modification time to whole seconds, as file systems
// without finer times keep it.
void set_whole_second_time(const std::string& file, std::time_t at) {
  const struct timespec times[2] = {{at, 0}, {at, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// The answer of a save beside the note whose folder was there.
std::string saved_beside(const std::string& copy) { return "{\"path\":" + json::quote(copy) + ",\"remade\":null}"; }

struct timespec modified(const std::string& file) {
  struct stat st {};
  ::stat(file.c_str(), &st);
  return st.st_mtim;
}

TEST_F(OutsideChanges, ASaveLeavesAChangedFileAsTheOtherProgramLeftIt) {
  std::time_t now = 0;  // set for each case, so that a slow run keeps its times within the second
  const struct {
    const char* what;
    bool whole_seconds;  // the file system keeps whole-second times
    std::function<void(const std::string&)> change;
    bool refused;
  } cases[] = {
      {"rewritten longer", false, [this](const std::string&) { write("n.md", "other program's text"); }, true},
      {"replaced by a new file of the same size and time", false,
       [this](const std::string& f) {
         const struct timespec was = modified(f);
         write("new.md", "abcd!");
         const struct timespec times[2] = {was, was};
         ::utimensat(AT_FDCWD, path("new.md").c_str(), times, 0);
         std::rename(path("new.md").c_str(), f.c_str());
       },
       true},
      {"same size in the same second", true,
       [this, &now](const std::string& f) {
         write("n.md", "ABCDE");
         set_whole_second_time(f, now);
       },
       true},
      {"touched", false, [&now](const std::string& f) { set_whole_second_time(f, now - 100); }, true},
      {"untouched", false, [](const std::string&) {}, false},
      {"untouched, whole-second time", true, [](const std::string&) {}, false},
      {"deleted: the save writes it again", false, [](const std::string& f) { std::remove(f.c_str()); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    now = std::time(nullptr);
    const std::string note = write("n.md", "abcde");
    if (c.whole_seconds) set_whole_second_time(note, now);
    open(note);
    ASSERT_TRUE(invoke("doc_edit", edit_args(note, {{5, 5, "!"}})).ok);
    c.change(note);
    const std::string outside = read(note);
    const ipc::Answer saved = invoke("doc_save", path_args(note));
    if (c.refused) {
      EXPECT_EQ(saved.body, "文件已在外部修改");
      EXPECT_EQ(read(note), outside) << "the other program's text stays";
      EXPECT_EQ(invoke("doc_save", path_args(note)).body, "文件已在外部修改") << "and stays on the next save";
    } else {
      EXPECT_EQ(saved.body, "null");
      EXPECT_EQ(read(note), "abcde!");
    }
    invoke("doc_close", path_args(note));
    std::remove(note.c_str());
  }
}

// Another program writes the note while this one is saving it, at each step
// of the save: before the rename the save is called off and the other
// program's text stays; after it, the next save finds the change.
TEST_F(OutsideChanges, AWriteDuringTheSaveIsKept) {
  using vault::WriteStep;
  const struct {
    WriteStep step;
    bool by_rename;  // as editors and sync tools write: a new file put in place
    bool same_size_same_second;  // only the contents tell (whole-second times)
  } cases[] = {
      {WriteStep::TempCreated, false, false}, {WriteStep::TempWritten, false, false},
      {WriteStep::TempSynced, false, false},  {WriteStep::TempSynced, true, false},
      {WriteStep::TempSynced, false, true},   {WriteStep::Renamed, false, false},
      {WriteStep::Renamed, true, false},
  };
  const char* names[] = {"temp created", "temp written", "temp synced", "renamed"};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(names[static_cast<int>(c.step)]) + (c.by_rename ? ", by rename" : ", in place") +
                 (c.same_size_same_second ? ", same size and second" : ""));
    const std::string note = write("n.md", "abcde");
    const std::time_t now = std::time(nullptr);
    if (c.same_size_same_second) set_whole_second_time(note, now);
    open(note);
    ASSERT_TRUE(invoke("doc_edit", edit_args(note, {{5, 5, "!"}})).ok);
    const std::string theirs = c.same_size_same_second ? "ABCDEF" : "the other program's text";
    bool written = false;
    vault::set_write_step_observer([&](WriteStep step, const std::string& name) {
      if (step != c.step || name != "n.md" || written) return;
      written = true;
      if (c.by_rename) {
        write("theirs.tmp", theirs);
        std::rename(path("theirs.tmp").c_str(), note.c_str());
      } else {
        write("n.md", theirs);
      }
      if (c.same_size_same_second) set_whole_second_time(note, now);
    });
    const ipc::Answer saved = invoke("doc_save", path_args(note));
    vault::set_write_step_observer(nullptr);
    ASSERT_TRUE(written);
    if (c.step != WriteStep::Renamed) {
      EXPECT_EQ(saved.body, "文件已在外部修改");
      EXPECT_EQ(read(note), theirs) << "the other program's text stays";
    } else {
      EXPECT_EQ(saved.body, "null") << "written before the other program wrote";
      EXPECT_EQ(invoke("doc_save", path_args(note)).body, "文件已在外部修改");
      EXPECT_EQ(read(note), theirs);
    }
    for (const auto& entry : std::filesystem::directory_iterator(path("")))
      EXPECT_EQ(entry.path().filename().string().find(".quillnest-tmp-"), std::string::npos) << "no temporary file is left";
    invoke("doc_close", path_args(note));
    std::remove(note.c_str());
  }
}

TEST_F(OutsideChanges, ItsOwnSavesAndRenamesAreNoChange) {
  const std::string note = write("n.md", "abc");
  set_whole_second_time(note, std::time(nullptr));  // every check then compares contents
  open(note);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(invoke("doc_edit", edit_args(note, {{0, 0, "x"}})).ok);
    ASSERT_EQ(invoke("doc_save", path_args(note)).body, "null") << "save " << i;
  }
  EXPECT_EQ(read(note), "xxxxxabc");
}

TEST_F(OutsideChanges, ThePagesTextGoesBesideTheChangedFile) {
  const std::string note = write("周报.md", "mine\r\n");
  open(note);
  ASSERT_TRUE(invoke("doc_edit", edit_args(note, {{4, 4, " and more"}})).ok);
  write("周报.md", "theirs\n");
  ASSERT_EQ(invoke("doc_save", path_args(note)).body, "文件已在外部修改");

  const ipc::Answer beside = invoke("doc_save_beside", path_args(note));
  ASSERT_TRUE(beside.ok) << beside.body;
  const std::string copy = path("周报（我的版本）.md");
  EXPECT_EQ(beside.body, saved_beside(copy)) << "the note's folder was there";
  EXPECT_EQ(read(copy), "mine and more\r\n") << "with the file's own line ends";
  EXPECT_EQ(read(note), "theirs\n");
  // The document goes on as the copy.
  EXPECT_EQ(invoke("doc_save", path_args(note)).body, "文档不在打开列表中");
  ASSERT_TRUE(invoke("doc_edit", edit_args(copy, {{0, 0, "+"}})).ok);
  EXPECT_EQ(invoke("doc_save", path_args(copy)).body, "null");
  EXPECT_EQ(read(copy), "+mine and more\r\n");

  // A second time the name is taken: the next free one.
  write("周报（我的版本）.md", "changed again");
  ASSERT_EQ(invoke("doc_save", path_args(copy)).body, "文件已在外部修改");
  EXPECT_EQ(invoke("doc_save_beside", path_args(copy)).body, saved_beside(path("周报（我的版本） 2.md")));
  EXPECT_EQ(read(path("周报（我的版本） 2.md")), "+mine and more\r\n");

  EXPECT_EQ(invoke("doc_save_beside", path_args(path("none.md"))).body, "文档不在打开列表中");
}

TEST_F(OutsideChanges, TheCopyKeepsTheNamesOwnForm) {
  // A hidden name stays hidden, an extension stays.
  const std::pair<const char*, const char*> cases[] = {
      {".env", ".env（我的版本）"},         {"notes.txt", "notes（我的版本）.txt"},
      {"a.markdown", "a（我的版本）.markdown"}, {".notes.md", ".notes（我的版本）.md"},
      {"README", "README（我的版本）"},
  };
  for (auto [name, copy_name] : cases) {
    SCOPED_TRACE(name);
    const std::string note = write(name, "mine");
    open(note);
    ASSERT_TRUE(invoke("doc_edit", edit_args(note, {{4, 4, "!"}})).ok);
    write(name, "theirs");
    ASSERT_EQ(invoke("doc_save", path_args(note)).body, "文件已在外部修改");
    EXPECT_EQ(invoke("doc_save_beside", path_args(note)).body, saved_beside(path(copy_name)));
    EXPECT_EQ(read(path(copy_name)), "mine!");
  }
  // Taken: the next free name, its number before the extension.
  const std::string env = path(".env（我的版本）");
  ASSERT_TRUE(invoke("doc_edit", edit_args(env, {{0, 0, "+"}})).ok);
  write(".env（我的版本）", "changed again");
  ASSERT_EQ(invoke("doc_save", path_args(env)).body, "文件已在外部修改");
  EXPECT_EQ(invoke("doc_save_beside", path_args(env)).body, saved_beside(path(".env（我的版本） 2")));
  const std::string txt = path("notes（我的版本）.txt");
  ASSERT_TRUE(invoke("doc_edit", edit_args(txt, {{0, 0, "+"}})).ok);
  write("notes（我的版本）.txt", "changed again");
  ASSERT_EQ(invoke("doc_save", path_args(txt)).body, "文件已在外部修改");
  EXPECT_EQ(invoke("doc_save_beside", path_args(txt)).body, saved_beside(path("notes（我的版本） 2.txt")));
}

}  // namespace
}  // namespace quillnest::documents::testing
