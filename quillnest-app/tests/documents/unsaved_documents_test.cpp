// Writing the typed but unsaved documents when the window goes on its own.
#include <gmock/gmock.h>

#include <filesystem>

#include "documents/documents_fixture.hpp"
#include "documents/unsaved_documents.hpp"

namespace quillnest::documents::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(DocumentsTest, UnsavedDocumentsAreWrittenOnceAndUntouchedOnesNever) {
  const std::string typed = write("typed.md", "one\r\ntwo\r\n");
  const std::string saved = write("saved.md", "saved");
  const std::string viewed = write("viewed.md", "as opened");
  for (const std::string& note : {typed, saved, viewed}) open(note);
  ASSERT_TRUE(invoke("doc_edit", edit_args(typed, {{3, 3, "!"}})).ok);
  ASSERT_TRUE(invoke("doc_edit", edit_args(saved, {{5, 5, "!"}})).ok);
  ASSERT_TRUE(invoke("doc_save", path_args(saved)).ok);
  ASSERT_TRUE(invoke("doc_edit", edit_args(viewed, {})).ok) << "an empty batch changes nothing";
  // Another program changes the note that was only looked at.
  write("viewed.md", "changed elsewhere");

  OpenDocuments& store = *app_.app().state.open_documents;
  EXPECT_THAT(save_unsaved_documents(store), ElementsAre(typed));
  EXPECT_EQ(read(typed), "one!\r\ntwo\r\n");
  EXPECT_EQ(read(viewed), "changed elsewhere");
  EXPECT_THAT(save_unsaved_documents(store), IsEmpty());
}

TEST_F(DocumentsTest, AFailedWriteLeavesTheOthersWritten) {
  const std::string gone = write("gone/note.md", "a");
  const std::string kept = write("kept.md", "b");
  open(gone);
  open(kept);
  ASSERT_TRUE(invoke("doc_edit", edit_args(gone, {{1, 1, "!"}})).ok);
  ASSERT_TRUE(invoke("doc_edit", edit_args(kept, {{1, 1, "!"}})).ok);
  std::filesystem::remove_all(path("gone"));
  EXPECT_THAT(save_unsaved_documents(*app_.app().state.open_documents), ElementsAre(kept));
  EXPECT_EQ(read(kept), "b!");
}

}  // namespace
}  // namespace quillnest::documents::testing
