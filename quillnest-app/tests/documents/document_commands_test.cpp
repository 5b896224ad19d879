// The four document commands end to end through the dispatcher.
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "documents/document_commands.hpp"
#include "documents/documents_fixture.hpp"

namespace quillnest::documents::testing {
namespace {

using ::testing::ElementsAre;
using Delivery = quillnest::testing::Delivery;

std::uint64_t number(const json::Value& v) { return std::get<std::uint64_t>(v.data); }

const json::Array& blocks_of(const json::Value& payload) { return *member(payload, "blocks").as_array(); }

std::vector<std::uint64_t> ids_of(const json::Array& blocks) {
  std::vector<std::uint64_t> ids;
  for (const json::Value& b : blocks) ids.push_back(number(member(b, "id")));
  return ids;
}

TEST_F(DocumentsTest, OpenEditSaveCloseRoundTrip) {
  const std::string note = write("note.md", "# Title\n\nhello\n\n```python\nx = 1\n```\n");
  json::Value opened = open(note);
  EXPECT_THAT(keys(opened), ElementsAre("path", "text", "blocks", "cssDark", "cssLight"));
  EXPECT_EQ(*member(opened, "path").as_string(), note);
  EXPECT_EQ(*member(opened, "text").as_string(), "# Title\n\nhello\n\n```python\nx = 1\n```\n");
  const json::Array& blocks = blocks_of(opened);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_THAT(keys(blocks[1]), ElementsAre("id", "start", "end", "line", "html"));
  EXPECT_EQ(number(member(blocks[1], "start")), 9u);
  EXPECT_EQ(number(member(blocks[1], "line")), 3u);
  EXPECT_EQ(*member(blocks[1], "html").as_string(), "<p>hello</p>\n");
  EXPECT_NE(member(blocks[2], "html").as_string()->find("tok-"), std::string::npos) << "code is highlighted";
  EXPECT_NE(member(opened, "cssDark").as_string()->find(".tok-"), std::string::npos);
  EXPECT_NE(*member(opened, "cssDark").as_string(), *member(opened, "cssLight").as_string());

  ipc::Answer edited = invoke("doc_edit", edit_args(note, {{14, 14, " world"}}));
  ASSERT_TRUE(edited.ok) << edited.body;
  json::Value answer = json::parse(edited.body);
  EXPECT_THAT(keys(answer), ElementsAre("full", "dirty"));
  const std::vector<Delivery> events = app_.host().events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, kBlocksUpdatedEvent);
  json::Value event = json::parse(events[0].body);
  EXPECT_THAT(keys(event), ElementsAre("path", "full", "from", "to", "blocks", "shift", "lineShift"));
  EXPECT_EQ(*member(event, "path").as_string(), note);
  EXPECT_EQ(number(member(event, "from")), 1u);
  EXPECT_EQ(number(member(event, "to")), 2u);
  ASSERT_EQ(blocks_of(event).size(), 1u) << "only the changed block travels";
  EXPECT_EQ(number(member(event, "shift")), 6u);
  EXPECT_EQ(number(member(event, "lineShift")), 0u);
  BlockMirror mirror(opened);
  mirror.apply(event);
  const json::Array& updated = mirror.blocks();
  ASSERT_EQ(updated.size(), 3u);
  EXPECT_EQ(json::to_string(updated[0]), json::to_string(blocks[0]));
  EXPECT_EQ(*member(updated[1], "html").as_string(), "<p>hello world</p>\n");
  EXPECT_EQ(number(member(updated[2], "start")), number(member(blocks[2], "start")) + 6);
  EXPECT_EQ(json::to_string(updated), json::to_string(blocks_of(open(note))));
  const json::Array& dirty = *member(answer, "dirty").as_array();
  ASSERT_EQ(dirty.size(), 1u);
  EXPECT_EQ(number(dirty[0]), number(member(updated[1], "id")));

  EXPECT_EQ(invoke("doc_save", path_args(note)).body, "null");
  EXPECT_EQ(read(note), "# Title\n\nhello world\n\n```python\nx = 1\n```\n");
  EXPECT_EQ(invoke("doc_close", path_args(note)).body, "null");
  EXPECT_EQ(invoke("doc_save", path_args(note)).body, "文档不在打开列表中");
}

TEST_F(DocumentsTest, EditEventReachesThePageBeforeItsAnswer) {
  const std::string note = write("note.md", "one\n\ntwo\n");
  open(note);
  app_.send("doc_edit", edit_args(note, {{0, 0, "x"}}));
  app_.send("doc_edit", edit_args(path("other.md"), {{0, 0, "x"}}));
  app_.host().wait_for_answers(2);
  std::vector<Delivery> log = app_.host().deliveries();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].kind, Delivery::Event);
  EXPECT_EQ(log[1].kind, Delivery::Answer);
  EXPECT_TRUE(log[1].ok);
  EXPECT_EQ(log[2].kind, Delivery::Answer) << "a refused edit emits nothing";
  EXPECT_FALSE(log[2].ok);
}

// The file's line ends come back unchanged; the page only ever sees LF.
TEST_F(DocumentsTest, LineEndsRoundTripByteForByteAfterEditAndUndo) {
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"lf.md", "# A\n\nbody\n"},
      {"crlf.md", "# A\r\n\r\nbody\r\nnext\r\n"},
      {"cr.md", "# A\r\rbody\r"},
      {"no-end.md", "body"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string note = write(f.name, f.bytes);
    json::Value opened = open(note);
    EXPECT_EQ(member(opened, "text").as_string()->find('\r'), std::string::npos);
    EXPECT_EQ(invoke("doc_save", path_args(note)).body, "null");
    EXPECT_EQ(read(note), f.bytes) << "a save right after opening";
    ASSERT_TRUE(invoke("doc_edit", edit_args(note, {{2, 2, "xyz"}})).ok);
    ASSERT_TRUE(invoke("doc_edit", edit_args(note, {{2, 5, ""}})).ok);
    EXPECT_EQ(invoke("doc_save", path_args(note)).body, "null");
    EXPECT_EQ(read(note), f.bytes);
  }
}

// A file with mixed line ends keeps each line's own end: open and save
// change nothing, an edit changes only the ends of the lines it touches.
TEST_F(DocumentsTest, MixedLineEndsSurviveSavesAndEdits) {
  const std::string mixed = "a\r\nb\r\nc\nd\r";  // LF text "a\nb\nc\nd\n"
  const struct {
    const char* what;
    std::vector<std::vector<EditSpec>> batches;
    std::string saved;
  } cases[] = {
      {"no edit", {}, mixed},
      {"typing in the LF line", {{{5, 5, "x"}}}, "a\r\nb\r\ncx\nd\r"},
      {"Enter in the CR line", {{{7, 7, "\n"}}}, "a\r\nb\r\nc\nd\r\r"},
      {"typed then undone", {{{5, 5, "\nzz\n"}}, {{5, 9, ""}}}, mixed},
      {"two edits in one batch", {{{6, 6, "\n"}, {1, 1, "\n"}}}, "a\r\n\r\nb\r\nc\n\rd\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string note = write("mixed.md", mixed);
    open(note);
    for (const auto& batch : c.batches) ASSERT_TRUE(invoke("doc_edit", edit_args(note, batch)).ok);
    EXPECT_EQ(invoke("doc_save", path_args(note)).body, "null");
    EXPECT_EQ(read(note), c.saved);
    EXPECT_EQ(invoke("doc_save", path_args(note)).body, "null");
    EXPECT_EQ(read(note), c.saved) << "a second save";
    invoke("doc_close", path_args(note));
  }
}

// Random files of mixed line ends, edited through the dispatcher: every line
// the batches did not touch is saved with the end it was read with.
TEST_F(DocumentsTest, RandomMixedFilesKeepTheEndsOfUntouchedLines) {
  std::mt19937_64 rng(0xd0c5);
  const auto below = [&](std::uint64_t n) { return n == 0 ? 0 : rng() % n; };
  const std::string ends[] = {"\n", "\r\n", "\r"};
  for (int round = 0; round < 150; ++round) {
    std::vector<std::string> lines;
    std::vector<std::string> line_ends;
    std::string file, lf;
    for (std::uint64_t i = 0, n = 1 + below(10); i < n; ++i) {
      lines.push_back("L" + std::to_string(i));
      line_ends.push_back(ends[below(3)]);
      file += lines.back() + line_ends.back();
      lf += lines.back() + "\n";
    }
    const std::string note = write("random.md", file);
    ASSERT_EQ(open_text(note), lf);
    EXPECT_EQ(invoke("doc_save", path_args(note)).body, "null");
    ASSERT_EQ(read(note), file) << "open and save";
    // One edit inside one line, which may split it or join it to the next.
    const std::uint64_t target = below(lines.size());
    std::uint64_t at = 0;
    for (std::uint64_t i = 0; i < target; ++i) at += lines[i].size() + 1;
    const std::uint64_t start = at + 1 + below(lines[target].size());
    const std::uint64_t end = std::min<std::uint64_t>(lf.size(), start + below(3));
    const std::string insert = below(2) ? "\n" : "y";
    ASSERT_TRUE(invoke("doc_edit", edit_args(note, {{start, end, insert}})).ok);
    EXPECT_EQ(invoke("doc_save", path_args(note)).body, "null");
    const std::string saved = read(note);
    const std::uint64_t last_touched = end > at + lines[target].size() ? target + 1 : target;
    std::string before, after;
    for (std::uint64_t i = 0; i < lines.size(); ++i) {
      if (i < target) before += lines[i] + line_ends[i];
      if (i > last_touched) after += lines[i] + line_ends[i];
    }
    EXPECT_TRUE(saved.starts_with(before) && saved.ends_with(after))
        << ::testing::PrintToString(file) << " saved as " << ::testing::PrintToString(saved);
    invoke("doc_close", path_args(note));
  }
}

TEST_F(DocumentsTest, CrLfEditLandsWhereTheEditorCountsIt) {
  const std::string note = write("crlf.md", "ab\r\ncd\r\n");
  EXPECT_EQ(open_text(note), "ab\ncd\n");
  ASSERT_TRUE(invoke("doc_edit", edit_args(note, {{3, 3, "X"}})).ok);  // before "c" in the LF text
  invoke("doc_save", path_args(note));
  EXPECT_EQ(read(note), "ab\r\nXcd\r\n");
}

// An insert holds line ends as the document does: CR LF and lone CR become
// LF, so a CR LF note saves them as CR LF, never as CR CR LF.
TEST_F(DocumentsTest, InsertedLineEndsAreNormalisedLikeTheTextAtOpen) {
  const std::string note = write("crlf.md", "ab\r\ncd\r\n");
  ASSERT_EQ(open_text(note), "ab\ncd\n");
  ASSERT_TRUE(invoke("doc_edit", edit_args(note, {{6, 6, "x\r\ny\rz\r\n"}, {2, 2, "\r"}})).ok);
  EXPECT_EQ(open_text(note), "ab\n\ncd\nx\ny\nz\n") << "the open document's text";
  invoke("doc_save", path_args(note));
  EXPECT_EQ(read(note), "ab\r\n\r\ncd\r\nx\r\ny\r\nz\r\n");
}

TEST_F(DocumentsTest, EveryErrorHasItsTextAndChangesNothing) {
  const std::string note = write("note.md", "hello world");  // 11 UTF-16 units
  write("bad.md", "ok \xff\xfe");
  std::filesystem::create_directory(path("folder"));
  open(note);
  const struct {
    const char* command;
    std::string args;
    std::string text;
  } cases[] = {
      {"doc_open", path_args(path("missing.md")), "文件读取失败: No such file or directory (os error 2)"},
      {"doc_open", path_args(path("folder")), "文件读取失败: Is a directory (os error 21)"},
      {"doc_open", path_args(path("bad.md")), "文件不是合法 UTF-8 文本"},
      {"doc_open", "{\"path\":\"" + path("note.md") + "\\u0000x\"}", "文件读取失败: Invalid argument (os error 22)"},
      {"doc_edit", edit_args(path("bad.md"), {{0, 0, "x"}}), "文档不在打开列表中"},
      {"doc_edit", edit_args(note, {{10, 12, "x"}}), "编辑位置越界: 10..12，文档 UTF-16 长度 11"},
      {"doc_edit", edit_args(note, {{12, 12, "x"}, {0, 0, "y"}}), "编辑位置越界: 12..12，文档 UTF-16 长度 11"},
      {"doc_edit", edit_args(note, {{0, 1, "x"}, {5, 6, "y"}}), "编辑批次必须按 start 降序且互不重叠"},
      {"doc_edit", edit_args(note, {{0, 0, "x"}, {20, 30, "y"}}), "编辑批次必须按 start 降序且互不重叠"},
      {"doc_edit", edit_args(note, {{5, 7, "x"}, {6, 6, "y"}}), "编辑批次必须按 start 降序且互不重叠"},
      {"doc_save", path_args(path("other.md")), "文档不在打开列表中"},
      {"doc_edit", "{\"path\":" + json::quote(note) + "}",
       "invalid args `edits` for command `doc_edit`: command doc_edit missing required key edits"},
      {"doc_edit", "{\"path\":" + json::quote(note) + ",\"edits\":[{\"start\":0,\"end\":0}]}",
       "invalid args `edits` for command `doc_edit`: missing field `insert`"},
      {"doc_edit", "{\"path\":" + json::quote(note) + ",\"edits\":[{\"start\":0,\"start\":0,\"end\":0,\"insert\":\"\"}]}",
       "invalid args `edits` for command `doc_edit`: duplicate field `start`"},
      {"doc_edit", "{\"path\":" + json::quote(note) + ",\"edits\":[[0,0]]}",
       "invalid args `edits` for command `doc_edit`: invalid length 2, expected struct Edit with 3 elements"},
      {"doc_edit", "{\"path\":" + json::quote(note) + ",\"edits\":[5]}",
       "invalid args `edits` for command `doc_edit`: invalid type: integer `5`, expected struct Edit"},
      {"doc_edit", "{\"path\":" + json::quote(note) + ",\"edits\":[{\"start\":-1,\"end\":0,\"insert\":\"\"}]}",
       "invalid args `edits` for command `doc_edit`: invalid value: integer `-1`, expected u64"},
      {"doc_open", "{}", "invalid args `path` for command `doc_open`: command doc_open missing required key path"},
      {"doc_close", "{\"path\":1}", "invalid args `path` for command `doc_close`: invalid type: integer `1`, expected path string"},
  };
  for (const auto& c : cases) {
    ipc::Answer a = invoke(c.command, c.args);
    EXPECT_FALSE(a.ok) << c.command << " " << c.args;
    EXPECT_EQ(a.body, c.text) << c.command << " " << c.args;
  }
  EXPECT_TRUE(app_.host().events().empty());
  EXPECT_EQ(open_text(note), "hello world");
  EXPECT_EQ(read(note), "hello world");
  EXPECT_EQ(invoke("doc_save", path_args(path("bad.md"))).body, "文档不在打开列表中") << "nothing stays half-open";
}

TEST_F(DocumentsTest, ArrayFormEditAndEmptyBatchAreAccepted) {
  const std::string note = write("note.md", "abc");
  open(note);
  ipc::Answer a = invoke("doc_edit", "{\"path\":" + json::quote(note) + ",\"edits\":[[3,3,\"d\"]]}");
  ASSERT_TRUE(a.ok) << a.body;
  a = invoke("doc_edit", "{\"path\":" + json::quote(note) + ",\"edits\":[]}");
  ASSERT_TRUE(a.ok) << a.body;
  EXPECT_EQ(a.body, "{\"full\":false,\"dirty\":[]}");
  EXPECT_EQ(app_.host().events().size(), 2u);
  EXPECT_EQ(open_text(note), "abcd");
}

// The note lies outside the workspace, where its folder is not made again.
TEST_F(DocumentsTest, SaveFailureIsReportedAndKeepsTheDocument) {
  const std::string note = write("sub/note.md", "text");
  open(note);
  ASSERT_TRUE(invoke("doc_edit", edit_args(note, {{4, 4, "!"}})).ok);
  std::filesystem::remove_all(path("sub"));
  EXPECT_EQ(invoke("doc_save", path_args(note)).body, "文件夹已不存在: " + path("sub"));
  std::filesystem::create_directory(path("sub"));
  EXPECT_EQ(invoke("doc_save", path_args(note)).body, "null");
  EXPECT_EQ(read(note), "text!");
}

TEST_F(DocumentsTest, SavingThroughALinkKeepsTheLinkAndThePermissions) {
  const std::string target = write("real.md", "text");
  std::filesystem::permissions(target, std::filesystem::perms(0640));
  const std::string link = path("link.md");
  std::filesystem::create_symlink(target, link);
  open(link);
  ASSERT_TRUE(invoke("doc_edit", edit_args(link, {{4, 4, "!"}})).ok);
  EXPECT_EQ(invoke("doc_save", path_args(link)).body, "null");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(read(target), "text!");
  EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0640));
}

TEST_F(DocumentsTest, EditsInsideFrontMatterListNoFrontMatterBlock) {
  const std::string text = "---\ntitle: a\n---\n\n# Head\n\npara\n";
  const std::uint64_t front_matter_end = 17;
  const std::string note = write("fm.md", text);
  const json::Value opened = open(note);
  for (const json::Value& b : blocks_of(opened)) EXPECT_GE(number(member(b, "start")), front_matter_end);
  ipc::Answer a = invoke("doc_edit", edit_args(note, {{12, 12, "bc"}}));
  ASSERT_TRUE(a.ok) << a.body;
  BlockMirror mirror(opened);
  mirror.apply(json::parse(app_.host().events().back().body));
  const json::Array& listed = mirror.blocks();
  ASSERT_FALSE(listed.empty());
  for (const json::Value& b : listed) EXPECT_GE(number(member(b, "start")), front_matter_end + 2);
  const std::vector<std::uint64_t> listed_ids = ids_of(listed);
  const json::Value answer = json::parse(a.body);
  for (const json::Value& id : *member(answer, "dirty").as_array())
    EXPECT_NE(std::find(listed_ids.begin(), listed_ids.end(), number(id)), listed_ids.end());
}

// The page keeps its list by applying each event's stretch: after every
// edit of a random sequence it must hold exactly the list a fresh doc_open
// answers, HTML included.
TEST_F(DocumentsTest, EventsAppliedToTheListGiveTheWholeListAfterRandomEdits) {
  const std::vector<std::string> pieces = {
      "a", "word ", " ", "\n", "\n\n", "# Heading\n\n", "- item\n", "1. one\n", "> quote\n", "    code\n",
      "```\n", "```js\nlet x = 1;\n```\n", "| a | b |\n|---|---|\n| 1 | 2 |\n", "[ref]: /url\n", "see [ref]\n",
      "text[^1]\n\n[^1]: note\n", "---\n", "---\ntitle: t\n---\n", "***\n", "para one\n\npara two\n\n",
      "cost $O(n)$ and $5", "$$\n\\int_0^1 x\\,dx\n$$\n", "$a_b_c$ ", "`$x$` ",
  };
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::uint32_t state = seed;
    const auto random = [&](std::size_t n) {
      state = state * 1103515245u + 12345u;
      return n == 0 ? 0 : static_cast<std::size_t>((state >> 8) % n);
    };
    std::string text = "# Title\n\nFirst paragraph.\n\n- a\n- b\n\n> quoted\n\nLast one.\n";
    const std::string note = write("random-" + std::to_string(seed) + ".md", text);
    BlockMirror mirror(open(note));
    for (int step = 0; step < 150; ++step) {
      std::size_t start = random(text.size() + 1);
      const int kind = static_cast<int>(random(10));
      if (kind == 0) start = 0;  // typing at the very start: the title line
      std::size_t end = start;
      if (kind == 1 || kind == 2) end = std::min(text.size(), start + random(kind == 1 ? 4 : 60));
      const std::string insert = kind == 2 ? "" : pieces[random(pieces.size())];
      ipc::Answer a = invoke("doc_edit", edit_args(note, {{start, end, insert}}));
      ASSERT_TRUE(a.ok) << a.body;
      text.replace(start, end - start, insert);
      mirror.apply(json::parse(app_.host().events().back().body));
      ASSERT_EQ(json::to_string(json::Value(mirror.blocks())), json::to_string(member(open(note), "blocks")))
          << "step " << step << " text:\n" << text;
    }
  }
}

// A table typed under a line of text takes that line as its header row only
// once the delimiter row is there; at no keystroke may the other blocks go.
TEST_F(DocumentsTest, TableTypedUnderATextLineKeepsEveryBlock) {
  const std::string before = "# Notes\n\nIntro.\n\nResults:\n";
  const std::string note = write("table.md", before + "\n\nClosing.\n");
  BlockMirror mirror(open(note));
  ASSERT_EQ(mirror.blocks().size(), 4u);
  std::uint64_t at = before.size();
  for (char c : std::string("| a |\n|---|\n")) {
    ipc::Answer a = invoke("doc_edit", edit_args(note, {{at, at, std::string(1, c)}}));
    ASSERT_TRUE(a.ok) << a.body;
    ++at;
    mirror.apply(json::parse(app_.host().events().back().body));
    EXPECT_GE(mirror.blocks().size(), 4u) << "after typing up to " << at;
  }
  const json::Value reopened = open(note);
  const json::Array& blocks = blocks_of(reopened);
  ASSERT_EQ(blocks.size(), 5u);
  EXPECT_EQ(*member(blocks[2], "html").as_string(), "<p>Results:</p>\n");
  EXPECT_EQ(number(member(blocks[2], "start")), 17u);
  EXPECT_EQ(number(member(blocks[2], "end")), 25u);
  EXPECT_TRUE(member(blocks[3], "html").as_string()->starts_with("<table>"));
  EXPECT_EQ(number(member(blocks[3], "start")), 26u);
  EXPECT_EQ(number(member(blocks[3], "line")), 6u);
  EXPECT_EQ(*member(blocks[4], "html").as_string(), "<p>Closing.</p>\n");
}

TEST_F(DocumentsTest, OpenTwiceAnswersFromTheStoreAndCloseForgetsUnsavedText) {
  const std::string note = write("note.md", "saved");
  open(note);
  ASSERT_TRUE(invoke("doc_edit", edit_args(note, {{5, 5, " and edited"}})).ok);
  write("note.md", "changed on disk");
  EXPECT_EQ(open_text(note), "saved and edited");
  EXPECT_EQ(invoke("doc_close", path_args(note)).body, "null");
  EXPECT_EQ(invoke("doc_close", path_args(note)).body, "null") << "closing what is not open";
  EXPECT_EQ(open_text(note), "changed on disk");
}

// Keys compare by path names: repeated "/" and "." names drop; case,
// "..", and backslashes count.
TEST_F(DocumentsTest, SpellingsOfOnePathFindOneDocument) {
  const std::string dir = path("n");
  const std::string note = write("n/a.md", "a");
  write("n/A.md", "A");
  open(note);
  const struct {
    std::string spelling;
    bool same;
  } cases[] = {
      {dir + "/a.md", true},     {dir + "//a.md", true},     {dir + "/./a.md", true},
      {dir + "/a.md/", true},    {dir + "/A.md", false},     {dir + "/x/../a.md", false},
      {dir + "\\a.md", false},
  };
  for (const auto& c : cases) {
    ipc::Answer a = invoke("doc_save", path_args(c.spelling));
    EXPECT_EQ(a.ok, c.same) << c.spelling << ": " << a.body;
  }
  json::Value again = open(dir + "//./a.md");
  EXPECT_EQ(*member(again, "path").as_string(), note) << "answers the stored spelling";
}

// The editor's model of the text: UTF-16, as its offsets count.
struct Word {
  std::string utf8;
  std::u16string utf16;
};

Word word_for(std::size_t i) {
  if (i % 3 == 0) return {"\n\n", u"\n\n"};
  const std::string digits = std::to_string(i);
  return {"w" + digits + "好", u"w" + std::u16string(digits.begin(), digits.end()) + u"好"};
}

std::string to_utf8(const std::u16string& text) {  // BMP only, as the words are
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

TEST_F(DocumentsTest, TwoHundredBatchesSentBackToBackArriveInOrder) {
  const std::string note = write("note.md", "");
  open(note);
  std::u16string model;
  const std::size_t batches = 200;
  for (std::size_t i = 0; i < batches; ++i) {
    // Each batch is placed in the text as the batches before it left it;
    // every fifth one also replaces the character before it.
    const Word word = word_for(i);
    const std::uint64_t at = (i * 7919) % (model.size() + 1);
    const std::uint64_t from = i % 5 == 4 && at > 0 ? at - 1 : at;
    model.replace(from, at - from, word.utf16);
    app_.send("doc_edit", edit_args(note, {{from, at, word.utf8}}));
  }
  app_.host().wait_for_answers(batches);
  std::vector<Delivery> log = app_.host().deliveries();
  ASSERT_EQ(log.size(), 2 * batches);
  for (std::size_t i = 0; i < batches; ++i) {
    EXPECT_EQ(log[2 * i].kind, Delivery::Event);
    EXPECT_EQ(log[2 * i + 1].kind, Delivery::Answer);
    EXPECT_TRUE(log[2 * i + 1].ok) << log[2 * i + 1].body;
  }
  EXPECT_EQ(open_text(note), to_utf8(model));
}

}  // namespace
}  // namespace quillnest::documents::testing
