// An open answer highlights the code of the note's first screen; the code
// further down arrives highlighted afterwards in blocks-updated events. A
// note closed meanwhile leaves nothing of it held, nor its memory kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "documents/block_list.hpp"
#include "documents/document_commands.hpp"
#include "documents/document_store.hpp"
#include "documents/documents_fixture.hpp"
#include "documents/heap_return.hpp"
#include "documents/highlighting.hpp"
#include "highlight.hpp"

namespace quillnest::documents::testing {
namespace {

using Delivery = quillnest::testing::Delivery;

std::uint64_t line_of(const json::Value& block) { return std::get<std::uint64_t>(member(block, "line").data); }

// Code at the top, within the first screen, and far more below it.
std::string long_code_note(int blocks = 230) {
  static const char* const kSnippets[][2] = {
      {"cpp", "int main() { return f<int>(1); }\n"},
      {"python", "def f(x):\n    return [y for y in x if y]\n"},
      {"csharp", "public static List<int> Find(ref readonly Foo x) => x.Items;\n"},
      {"js", "const a = async ({ id }) => await go(id);\n"},
  };
  std::string note = "# Code\n\n";
  for (int i = 0; i < blocks; ++i) {
    const auto& [language, code] = kSnippets[i % 4];
    note += "Block " + std::to_string(i) + ":\n\n```" + language + "\n" + code + "```\n\n";
  }
  return note;
}

// The final HTML of every listed block of the open document, as the page
// must end up showing it.
json::Array final_blocks(App& app, const std::string& path) {
  OpenDocuments& store = *app.state.open_documents;
  std::lock_guard guard(store.lock);
  const std::shared_ptr<OpenDocument> document = find_open_document(store, path);
  std::string list = "[";
  for (const md::Block& b : listed_blocks(document->doc)) {
    if (list.size() > 1) list += ',';
    list += "{\"id\":" + std::to_string(b.id) + ",\"start\":" + std::to_string(b.start) + ",\"end\":" +
            std::to_string(b.end) + ",\"line\":" + std::to_string(b.line) + ",\"html\":";
    json::write_string(list, render::highlight_code_block(*document->syntax_set, b.html));
    list += '}';
  }
  list += ']';
  return *json::parse(list).as_array();
}

class DeferredHighlightTest : public DocumentsTest {
 protected:
  // Applies the events of the log after `applied` to the mirror until it
  // shows the final blocks, for at most ten seconds.
  void settle(BlockMirror& mirror, const std::string& note, std::size_t& applied) {
    const std::string wanted = json::to_string(json::Value(final_blocks(app_.app(), note)));
    for (int wait = 0; wait < 1000; ++wait) {
      const std::vector<Delivery> log = app_.host().deliveries();
      for (; applied < log.size(); ++applied)
        if (log[applied].kind == Delivery::Event) mirror.apply(json::parse(log[applied].body));
      if (json::to_string(json::Value(mirror.blocks())) == wanted) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the page's list never showed the highlighted code";
  }
};

TEST_F(DeferredHighlightTest, CodeBelowTheFirstScreenFollowsTheAnswerHighlighted) {
  const std::string note = write("code.md", long_code_note());
  app_.send("doc_open", path_args(note));
  app_.host().wait_for_answers(1);
  const std::vector<Delivery> first = app_.host().deliveries();
  ASSERT_EQ(first.front().kind, Delivery::Answer) << "the answer comes before any event";
  ASSERT_TRUE(first.front().ok) << first.front().body;
  const json::Value opened = json::parse(first.front().body);

  const json::Array wanted = final_blocks(app_.app(), note);
  const json::Array& sent = *member(opened, "blocks").as_array();
  ASSERT_EQ(sent.size(), wanted.size());
  std::size_t plain = 0;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const std::string& html = *member(sent[i], "html").as_string();
    const std::string& final = *member(wanted[i], "html").as_string();
    if (line_of(sent[i]) < kFirstScreenLines) {
      EXPECT_EQ(html, final) << "block " << i << " is on the first screen";
    } else if (html != final) {
      ++plain;
      EXPECT_TRUE(html.starts_with("<pre class=\"language-")) << "plain code keeps its frame: " << html;
    }
  }
  EXPECT_GT(plain, 150u) << "the code further down waits";

  BlockMirror mirror(opened);
  std::size_t applied = 1;
  settle(mirror, note, applied);
  EXPECT_EQ(json::to_string(member(open(note), "blocks")), json::to_string(json::Value(wanted)))
      << "opened again, the note answers its final HTML from the store";
}

TEST_F(DeferredHighlightTest, EditsMeanwhileKeepEveryBlockAndItsPlace) {
  const std::string text = long_code_note();
  const std::string note = write("code.md", text);
  app_.send("doc_open", path_args(note));
  // Typed at once, while the code below is highlighted: a line at the top
  // (every block moves), a code block far down replaced, another removed.
  const std::size_t replaced = text.find("Block 150:");
  const std::size_t removed = text.find("Block 200:");
  const std::size_t removed_end = text.find("Block 201:");
  app_.send("doc_edit", edit_args(note, {{removed, removed_end, ""}, {replaced, replaced + 5, "Changed"}, {0, 0, "Top line\n\n"}}));
  app_.send("doc_edit", edit_args(note, {{text.find("```js", replaced) + 3, text.find("```js", replaced) + 5, "python"}}));
  app_.host().wait_for_answers(3);
  const std::vector<Delivery> log = app_.host().deliveries();
  ASSERT_EQ(log.front().kind, Delivery::Answer);
  BlockMirror mirror(json::parse(log.front().body));
  std::size_t applied = 1;
  settle(mirror, note, applied);
}

TEST_F(DeferredHighlightTest, ClosingTheNoteStopsItsEvents) {
  const std::string note = write("code.md", long_code_note());
  app_.send("doc_open", path_args(note));
  app_.send("doc_close", path_args(note));
  app_.host().wait_for_answers(2);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::vector<Delivery> log = app_.host().deliveries();
  std::size_t closed = 0;
  for (std::size_t i = 0; i < log.size(); ++i)
    if (log[i].kind == Delivery::Answer && log[i].name == "doc_close") closed = i;
  ASSERT_GT(closed, 0u);
  for (std::size_t i = closed + 1; i < log.size(); ++i)
    EXPECT_NE(log[i].kind, Delivery::Event) << "an event after the note was closed: " << log[i].body.substr(0, 80);
}

// Waits up to ten seconds for `done`.
template <class Done>
bool eventually(Done done) {
  for (int wait = 0; wait < 1000; ++wait) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

std::weak_ptr<OpenDocument> held_document(App& app, const std::string& path) {
  OpenDocuments& store = *app.state.open_documents;
  std::lock_guard guard(store.lock);
  return find_open_document(store, path);
}

// The process's resident memory.
std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0;
  std::size_t resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

TEST_F(DeferredHighlightTest, AClosedNoteLeavesNoHolderAndItsHeapGoesBack) {
  // Everything that stays for the process's life (the syntaxes, the pools'
  // threads and what each keeps for the syntaxes it ran) is made by a first
  // such note opened and closed.
  const std::string warm = write("warm.md", long_code_note(40000));
  const long shared_syntaxes = render::load_syntax_set().use_count();
  open(warm);
  const std::weak_ptr<OpenDocument> warmed = held_document(app_.app(), warm);
  invoke("doc_close", path_args(warm));
  ASSERT_TRUE(eventually([&] { return warmed.expired() && render::load_syntax_set().use_count() == shared_syntaxes; }));
  app_.host().clear();
  // The floor, whatever the close has given back by now.
  return_freed_heap();
  const std::size_t before = resident_bytes();

  const std::string note = write("code.md", long_code_note(40000));
  ASSERT_TRUE(invoke("doc_open", path_args(note)).ok);
  const std::weak_ptr<OpenDocument> document = held_document(app_.app(), note);
  ASSERT_FALSE(document.expired());
  const std::size_t opened = resident_bytes();
  EXPECT_EQ(invoke("doc_close", path_args(note)).body, "null");
  app_.host().clear();

  EXPECT_TRUE(eventually([&] { return document.expired(); })) << "the store or a command still holds the note";
  // The background highlighting holds the syntaxes while it runs: it has
  // stopped, and what it held is gone, once they are back to their count.
  EXPECT_TRUE(eventually([&] { return render::load_syntax_set().use_count() == shared_syntaxes; }))
      << "the background highlighting of the closed note goes on";
  ASSERT_GT(opened, before + (16u << 20)) << "the note took too little memory to tell";
  // Given back just after the answer, by the command that closed the note or
  // by the highlighting as it stops. Not all of it: what the threads keep
  // for later notes lies between, in pages of their own.
  std::size_t kept = 0;
  EXPECT_TRUE(eventually([&] {
    kept = resident_bytes() - std::min(resident_bytes(), before);
    return kept < (opened - before) / 2;
  })) << "of " << (opened - before) / 1024 << " KiB the note took, " << kept / 1024 << " KiB stay resident after it closed";
}

}  // namespace
}  // namespace quillnest::documents::testing
