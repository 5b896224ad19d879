/*
 * Checks the text of the built-in welcome note and the welcome_seed command that writes it to the
 * documents folder. The text tests look at encoding, line ends, headings and mentions of the
 * product. The seeding tests call the command through the app and compare its answer, the note and
 * a marker file. A marker means the work is done; the command writes the note first and the marker
 * after it, so a failure at either step lets a later call try again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "json/json.hpp"
#include "shell/sandbox.hpp"
#include "shell/welcome_note.hpp"
#include "support/test_app.hpp"
#include "text/utf8.hpp"

namespace quillnest::shell {
namespace {

using quillnest::testing::Sandbox;
using quillnest::testing::TestApp;

// Returns only lines closed by CRLF and drops any text after the last one: "a\r\nb" gives just
// "a". The caller's check that the note ends with CRLF makes the count complete.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string_view::npos; start = end + 2)
    lines.emplace_back(text.substr(start, end - start));
  return lines;
}

TEST(WelcomeNote, IsUtf8WithCrLfAfterEveryLine) {
  std::string_view text = welcome_note_text();
  EXPECT_TRUE(text::is_valid_utf8(text));
  // These three bytes are the UTF-8 byte order mark, which the note must not carry.
  EXPECT_FALSE(text.starts_with("\xEF\xBB\xBF"));
  EXPECT_TRUE(text.ends_with("\r\n"));
  for (size_t i = 0; i < text.size(); ++i) {
    // The two checks together allow CR and LF only as a pair, so neither can stand alone anywhere
    // in the text.
    if (text[i] == '\n') {
      ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at byte " << i;
    }
    if (text[i] == '\r') {
      ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "bare CR at byte " << i;
    }
  }
  // UTF-8 continuation bytes have the form 10xxxxxx; counting the others counts code points. The
  // character 你 is E4 BD A0 and adds one, for its E4.
  size_t characters = std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
  EXPECT_EQ(lines_of(text).size(), 231u);
  EXPECT_GE(text.size(), 8400u);
  EXPECT_LE(text.size(), 9200u);
  EXPECT_GE(characters, 3900u);
  EXPECT_LE(characters, 4300u);
}

TEST(WelcomeNote, SectionsAndProductNameWhereTheyBelong) {
  std::vector<std::string> lines = lines_of(welcome_note_text());
  std::vector<std::string> top, under_first, tour;
  std::string last_content;
  bool in_fence = false;
  for (const std::string& line : lines) {
    // A "# " line inside a code fence is sample text, so fenced lines are skipped. The closing
    // fence turns the flag off and then counts as ordinary content.
    if (line.starts_with("```")) in_fence = !in_fence;
    if (in_fence) continue;
    if (line.starts_with("# ")) {
      // Each top heading but the first must follow a "---" line, with only blank lines allowed
      // between, because blank lines never update last_content.
      if (!top.empty()) {
        EXPECT_EQ(last_content, "---") << "no rule before " << line;
      }
      top.push_back(line.substr(2));
    } else if (line.starts_with("## ") && top.size() == 1) {
      // The number of top headings seen so far tells which section a subheading belongs to: 1 is
      // the opening section, 3 the typography tour.
      under_first.push_back(line.substr(3));
    } else if (line.starts_with("## ") && top.size() == 3) {
      tour.push_back(line.substr(3));
    }
    if (!line.empty()) last_content = line;
  }
  EXPECT_EQ(top, (std::vector<std::string>{"你好，写作者", "上手指南", "排版巡礼", "快捷键", "最后"}));
  EXPECT_EQ(under_first, (std::vector<std::string>{"这是什么", "为什么做"}));
  EXPECT_EQ(tour, (std::vector<std::string>{"标题", "段落与强调", "链接与自动链接", "列表", "引用", "代码", "表格",
                                            "数学", "脚注", "分隔线"}));

  std::string_view text = welcome_note_text();
  size_t names = 0;
  for (size_t at = text.find("QuillNest"); at != std::string_view::npos; at = text.find("QuillNest", at + 1)) ++names;
  // The four mentions are one in bold, one at the start of a line and two links. The character
  // before the name differs among these forms, so no mention is counted under two of them.
  EXPECT_EQ(names, 4u);
  EXPECT_NE(text.find("**QuillNest**"), std::string_view::npos);
  EXPECT_NE(text.find("\r\nQuillNest "), std::string_view::npos);
  size_t links = 0;
  for (size_t at = text.find("[QuillNest](https://"); at != std::string_view::npos;
       at = text.find("[QuillNest](https://", at + 1))
    ++links;
  EXPECT_EQ(links, 2u);
}

class WelcomeSeed : public ::testing::Test {
 protected:
  std::filesystem::path marker() const { return sandbox.local_app_dir() / "welcome-seeded"; }
  std::filesystem::path note() const { return sandbox.documents_dir() / "quillnest" / "你好，写作者.md"; }
  // The command answers with JSON, so the expected path is quoted and escaped in the same way.
  std::string note_answer() const { return json::quote(note().string()); }
  std::string seed() {
    ipc::Answer a = app.invoke("welcome_seed");
    EXPECT_TRUE(a.ok) << a.body;
    return a.body;
  }

  // Must precede the app, so that the app is built and destroyed inside the private home.
  Sandbox sandbox;
  TestApp app;
};

TEST_F(WelcomeSeed, FirstRunWritesNoteAndMarkerThenAnswersNull) {
  ASSERT_FALSE(std::filesystem::exists(sandbox.local_app_dir()));
  EXPECT_EQ(seed(), note_answer());
  EXPECT_EQ(Sandbox::read(note()), welcome_note_text());
  EXPECT_EQ(Sandbox::read(marker()), "1");

  // With the marker in place the second call must not touch the note, even though its content
  // differs from the built-in text.
  Sandbox::write(note(), "my own words\r\n");
  EXPECT_EQ(seed(), "null");
  EXPECT_EQ(Sandbox::read(note()), "my own words\r\n");
}

TEST_F(WelcomeSeed, WithTheMarkerGoneTheNoteIsAnsweredAndKeptOrWrittenAgain) {
  seed();
  Sandbox::write(note(), "edited\n");
  // Without the marker the command runs again, but an existing note is kept and its path answered;
  // only a missing one is written afresh, as the second half shows.
  std::filesystem::remove(marker());
  EXPECT_EQ(seed(), note_answer());
  EXPECT_EQ(Sandbox::read(note()), "edited\n");
  EXPECT_EQ(Sandbox::read(marker()), "1");

  std::filesystem::remove(marker());
  std::filesystem::remove(note());
  EXPECT_EQ(seed(), note_answer());
  EXPECT_EQ(Sandbox::read(note()), welcome_note_text());
}

TEST_F(WelcomeSeed, AnythingAtTheMarkersPathCountsAsDone) {
  // A folder serves as well as a file, since only existence matters, not the content "1".
  std::filesystem::create_directories(marker());
  EXPECT_EQ(seed(), "null");
  EXPECT_FALSE(std::filesystem::exists(note()));
}

TEST_F(WelcomeSeed, AFailedNoteLeavesNoMarkerSoTheNextStartTriesAgain) {
  // The blocking file makes the note's folder impossible to create, so the first step fails and no
  // marker may follow.
  Sandbox::write(sandbox.documents_dir() / "quillnest", "a file where the folder should be");
  EXPECT_EQ(seed(), "null");
  EXPECT_FALSE(std::filesystem::exists(marker()));

  std::filesystem::remove(sandbox.documents_dir() / "quillnest");
  EXPECT_EQ(seed(), note_answer());
  EXPECT_EQ(Sandbox::read(note()), welcome_note_text());
}

TEST_F(WelcomeSeed, AFailedMarkerAnswersNullAndKeepsTheNote) {
  // Here the second step fails: the note is written, but the marker's folder cannot be created.
  // The answer is null, and once the obstacle is gone the next call answers with the note's path.
  Sandbox::write(sandbox.local_app_dir(), "a file where the folder should be");
  EXPECT_EQ(seed(), "null");
  EXPECT_EQ(Sandbox::read(note()), welcome_note_text());
  std::filesystem::remove(sandbox.local_app_dir());
  EXPECT_EQ(seed(), note_answer());
}

TEST_F(WelcomeSeed, UnresolvableFoldersAnswerNull) {
  // A relative HOME and an empty XDG_DATA_HOME are both unusable, so the data folder has no
  // location. Restoring only the latter still leaves the documents folder without one.
  sandbox.set("HOME", "relative/home");
  sandbox.set("XDG_DATA_HOME", "");
  EXPECT_EQ(seed(), "null");
  sandbox.set("XDG_DATA_HOME", (sandbox.root() / "data").string());
  EXPECT_EQ(seed(), "null");  // the documents folder needs HOME
  EXPECT_FALSE(std::filesystem::exists(marker()));
}

TEST_F(WelcomeSeed, ADocumentsFolderThatIsNotUnicodeRejectsTheAnswer) {
  // The byte FF never occurs in UTF-8, so this path can exist on disk but cannot be put into a
  // JSON string. The command then reports an error, not null.
  std::string home = (sandbox.root() / "h\xff").string();
  std::filesystem::create_directories(home);
  sandbox.set("HOME", home);
  ipc::Answer a = app.invoke("welcome_seed");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.body, "JSON error: path contains invalid UTF-8 characters");
}

}  // namespace
}  // namespace quillnest::shell
