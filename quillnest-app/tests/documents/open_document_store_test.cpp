// The store under the commands: the final-HTML cache, edits that fail
// part-way, and documents following their files.
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "doc/render_full.hpp"
#include "documents/block_alignment.hpp"
#include "documents/document_edit.hpp"
#include "documents/document_file.hpp"
#include "documents/document_store.hpp"
#include "documents/highlighting.hpp"
#include "documents/documents_fixture.hpp"
#include "documents/open_payload.hpp"
#include "documents/rekey.hpp"

namespace quillnest::documents::testing {
namespace {

struct CountingHighlighter {
  int calls = 0;
  md::BlockHtmlTransform transform() {
    return [this](std::string_view html) {
      ++calls;
      return "<hl>" + std::string(html);
    };
  }
};

std::string ten_paragraphs() {
  std::string text;
  for (int i = 0; i < 10; ++i) text += "paragraph " + std::to_string(i) + "\n\n";
  return text;
}

TEST_F(DocumentsTest, CacheHighlightsEachBlockOnceForAsLongAsItLives) {
  std::shared_ptr<OpenDocument> document = read_open_document(write("ten.md", ten_paragraphs()), {});
  CountingHighlighter counter;
  open_payload_json(*document, counter.transform(), {});
  EXPECT_EQ(counter.calls, 10);
  open_payload_json(*document, counter.transform(), {});
  EXPECT_EQ(counter.calls, 10) << "a second answer highlights nothing";

  counter.calls = 0;
  EditOutcome outcome = edit_open_document(*document, "ten.md", std::vector<md::Edit>{{"!", 63, 63}}, counter.transform());
  EXPECT_EQ(counter.calls, 1);
  EXPECT_EQ(document->html_cache.size(), 10u);
  for (const md::Block& b : document->doc.blocks)
    EXPECT_EQ(document->html_cache.at(b.id), "<hl>" + b.html) << b.id;
  EXPECT_NE(outcome.event.find("<hl><p>paragraph 4!</p>"), std::string::npos) << outcome.event;

  const std::uint64_t length = document->rope.len_utf16();
  edit_open_document(*document, "ten.md", std::vector<md::Edit>{{"", 0, length}}, counter.transform());
  EXPECT_TRUE(document->doc.blocks.empty());
  EXPECT_TRUE(document->html_cache.empty());
}

TEST_F(DocumentsTest, AnEditThatFailsPartWayLeavesTheDocumentAsItWas) {
  std::shared_ptr<OpenDocument> document = read_open_document(write("ten.md", ten_paragraphs()), {});
  CountingHighlighter counter;
  open_payload_json(*document, counter.transform(), {});
  const md::Document before = document->doc;
  const HtmlCache cache_before = document->html_cache;

  const md::BlockHtmlTransform failing = [](std::string_view) -> std::string { throw std::runtime_error("boom"); };
  EXPECT_THROW(edit_open_document(*document, "ten.md", std::vector<md::Edit>{{"new\n\n", 0, 0}}, failing),
               std::runtime_error);
  EXPECT_EQ(document->doc.text, before.text);
  EXPECT_EQ(document->doc.blocks, before.blocks);
  EXPECT_EQ(document->doc.next_id, before.next_id);
  EXPECT_EQ(document->html_cache, cache_before);

  // The next batch counts its offsets in the text as it was, and the ids
  // the failed one handed out are given again to other HTML.
  edit_open_document(*document, "ten.md", std::vector<md::Edit>{{"X", 0, 0}}, counter.transform());
  EXPECT_EQ(document->doc.text, "X" + ten_paragraphs());
  EXPECT_EQ(document->rope.to_string(), document->doc.text);
  md::Document whole;
  md::render_full(whole, document->doc.text);
  ASSERT_EQ(document->doc.blocks.size(), whole.blocks.size());
  for (std::size_t i = 0; i < whole.blocks.size(); ++i) {
    const md::Block& b = document->doc.blocks[i];
    EXPECT_EQ(b.html, whole.blocks[i].html);
    EXPECT_EQ(b.start, whole.blocks[i].start);
    EXPECT_EQ(document->html_cache.at(b.id), "<hl>" + b.html);
  }
}

// A note of many fenced code blocks in many languages, each block its own.
std::string code_note() {
  const std::pair<const char*, const char*> snippets[] = {
      {"python", "def f(x: int) -> str:\n    return f\"{x!r}\"  # comment\n"},
      {"js", "const a = [1, 2].map((x) => x * 2); // done\nclass B extends A { #p = `t${a}`; }\n"},
      {"typescript", "type P = { name: string; age?: number };\nfunction g<T>(v: T): T { return v; }\n"},
      {"cpp", "#include <vector>\ntemplate <class T> T sum(const std::vector<T>& v) { return {}; }\n"},
      {"c", "int main(void) { printf(\"%d\\n\", 0x1f); return 0; }\n"},
      {"rust", "fn main() { let v: Vec<u8> = vec![1, 2]; println!(\"{:?}\", v); }\n"},
      {"go", "func main() {\n\tch := make(chan int)\n\tgo func() { ch <- 1 }()\n}\n"},
      {"java", "public class A { @Override public String toString() { return \"a\"; } }\n"},
      {"ruby", "def greet(name) = puts \"hi #{name}\"\n%w[a b].each { |x| p x }\n"},
      {"sh", "for f in *.md; do echo \"$f\" | sed 's/a/b/'; done\n"},
      {"sql", "SELECT id, name FROM users WHERE age > 30 ORDER BY name;\n"},
      {"json", "{\"a\": [1, true, null], \"b\": {\"c\": \"d\"}}\n"},
      {"html", "<div class=\"x\"><a href=\"/y\">link</a><!-- c --></div>\n"},
      {"css", ".a > .b:hover { color: #fff; margin: 0 auto !important; }\n"},
      {"diff", "--- a\n+++ b\n@@ -1 +1 @@\n-old\n+new\n"},
      {"lua", "local t = { 1, 2 }\nfor i, v in ipairs(t) do print(i, v) end\n"},
      {"php", "<?php echo htmlspecialchars($name ?? 'x'); ?>\n"},
      {"kotlin", "data class P(val n: String)\nfun main() = println(P(\"a\"))\n"},
      {"swift", "struct S { let x: Int }\nlet s = S(x: 1); print(\"\\(s.x)\")\n"},
      {"nolanguage", "plain text in a fence\n"},
  };
  std::string note = "# Code\n\n";
  for (int i = 0; i < 240; ++i) {
    const auto& [language, code] = snippets[i % std::size(snippets)];
    note += "Block " + std::to_string(i) + ":\n\n```" + language + "\n" + code;
    for (int line = 0; line < i % 7; ++line) note += code;
    note += "```\n\n";
  }
  return note;
}

TEST_F(DocumentsTest, OpenAnswerIsTheSameWithOneThreadAndWithMany) {
  const std::string file = write("code.md", code_note());
  static runtime::ThreadPool* pool = new runtime::ThreadPool(6, "qn-test");  // pools are never destroyed
  std::shared_ptr<OpenDocument> alone = read_open_document(file, {});
  std::shared_ptr<OpenDocument> spread = read_open_document(file, {pool, 6});
  const std::string one = open_payload_json(*alone, code_highlighter(alone->syntax_set), {}).json;
  const std::string many = open_payload_json(*spread, code_highlighter(spread->syntax_set), {pool, 6}).json;
  EXPECT_EQ(one.size(), many.size());
  EXPECT_TRUE(one == many) << "the answers differ";
  EXPECT_EQ(alone->html_cache, spread->html_cache);
  EXPECT_NE(one.find("tok-"), std::string::npos) << "code is highlighted";
  // And through the command, whose runtime spreads the work.
  EXPECT_TRUE(invoke("doc_open", path_args(file)).body == one);
}

// Blocks as an update leaves them: an id keeps its HTML, positions move.
std::vector<md::Block> blocks(std::initializer_list<std::uint64_t> ids, std::uint64_t shift = 0) {
  std::vector<md::Block> out;
  std::uint64_t at = shift;
  for (std::uint64_t id : ids) {
    out.push_back(md::Block{"<p>block " + std::to_string(id) + " with text past the short-string size</p>", id, at,
                            at + 5, at / 10 + 1});
    at += 10;
  }
  return out;
}

TEST(DocBlockAlignment, RemovedIdsAndCopiesBetweenTwoUpdates) {
  const struct {
    std::vector<md::Block> before, after;
    std::vector<std::uint64_t> removed;
  } cases[] = {
      {blocks({1, 2, 3}), blocks({1, 2, 3}), {}},
      {blocks({1, 2, 3}), blocks({1, 2, 3}, 4), {}},
      {blocks({1, 2, 3}), blocks({1, 9, 3}), {2}},
      {blocks({1, 2, 3}), blocks({1, 3}), {2}},
      {blocks({1, 2, 3}), blocks({1, 2, 3, 4}), {}},
      {blocks({1, 2, 3, 4}), blocks({7, 8}), {1, 2, 3, 4}},
      {blocks({1, 2, 3, 4}), blocks({1, 3, 2, 4}), {}},
      {blocks({1, 2}), blocks({}), {1, 2}},
      {blocks({}), blocks({5, 6}), {}},
      {blocks({1, 2, 3, 4, 5}), blocks({1, 6, 7, 8, 4, 5}, 3), {2, 3}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(removed_block_ids(c.before, c.after), c.removed);
    md::Document into{"old", c.before, {}, 10, true, {}};
    const md::Document from{"new text", c.after, {}, 12, false, {md::DefinitionSource{0, 3, nullptr}}};
    copy_document_state(into, from);
    EXPECT_EQ(into.text, "old");
    EXPECT_EQ(into.blocks, from.blocks);
    EXPECT_EQ(into.next_id, from.next_id);
    EXPECT_EQ(into.figures, from.figures);
    ASSERT_EQ(into.definitions.size(), 1u);
    EXPECT_EQ(into.definitions[0].end, 3u);
  }
}

// The vault renames the file, then moves the open document along.
TEST_F(DocumentsTest, RekeyedDocumentSavesUnderItsNewPath) {
  OpenDocuments& store = *app_.app().state.open_documents;
  const std::string old_path = write("old.md", "text");
  const std::string new_path = path("new.md");
  open(old_path);
  ASSERT_TRUE(invoke("doc_edit", edit_args(old_path, {{4, 4, " edited"}})).ok);
  {
    std::lock_guard guard(store.lock);
    std::filesystem::rename(old_path, new_path);
    rekey_open_document(store, path("./old.md"), new_path);
  }
  EXPECT_EQ(invoke("doc_save", path_args(new_path)).body, "null");
  EXPECT_EQ(read(new_path), "text edited");
  EXPECT_EQ(invoke("doc_save", path_args(old_path)).body, "文档不在打开列表中");
  EXPECT_FALSE(std::filesystem::exists(old_path));
}

TEST_F(DocumentsTest, RekeyingOntoAnOpenDocumentDropsItAndAbsentPathsChangeNothing) {
  OpenDocuments& store = *app_.app().state.open_documents;
  const std::string b = write("b.md", "b"), c = write("c.md", "c");
  open(b);
  open(c);
  {
    std::lock_guard guard(store.lock);
    rekey_open_document(store, path("never-open.md"), path("d.md"));
    EXPECT_EQ(store.by_path.size(), 2u);
    rekey_open_document(store, b, c);
    EXPECT_EQ(store.by_path.size(), 1u);
  }
  EXPECT_EQ(open_text(c), "b");
}

TEST_F(DocumentsTest, FolderMoveRekeysEveryDocumentBelowIt) {
  OpenDocuments& store = *app_.app().state.open_documents;
  const std::string x = write("a/x.md", "x"), y = write("a/sub/y.md", "y"), z = write("ab/z.md", "z");
  open(x);
  open(path("a//sub/./y.md"));
  open(z);
  std::lock_guard guard(store.lock);
  std::filesystem::rename(path("a"), path("b"));
  rekey_open_documents_under(store, path("a"), path("b/"));
  const struct {
    std::string spelling;
    std::string stored_path;  // empty: not open
  } cases[] = {
      {path("b/x.md"), path("b/x.md")},
      {path("b/sub/y.md"), path("b/sub/y.md")},
      {path("ab/z.md"), z},
      {x, ""},
      {y, ""},
  };
  for (const auto& c : cases) {
    std::shared_ptr<OpenDocument> d = find_open_document(store, c.spelling);
    EXPECT_EQ(d ? *d->path : "", c.stored_path) << c.spelling;
  }
}

}  // namespace
}  // namespace quillnest::documents::testing
