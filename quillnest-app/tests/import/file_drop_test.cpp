/*
 * Calls handle_file_drop with lists of dropped paths and checks what it hands on. Recorder serves
 * as both the host for events and the queue for jobs and writes the two into one list, so the
 * order between them can be tested. Text files go out in a drop-open event, pictures as an images
 * job, and documents as an import-begin event followed by a documents job. The last test works on
 * the import queue itself, apart from drops.
 */
#include <gtest/gtest.h>

#include "import/file_drop.hpp"
#include "import/import_queue.hpp"
#include "import_fixture.hpp"

namespace quillnest::import {
namespace {

// Events and queued jobs in the order they were handed on.
class Recorder : public ipc::Host {
 public:
  void emit(std::string_view event, std::string payload) override {
    steps.push_back(std::string(event) + " " + payload);
  }
  void post_to_main(std::function<void()> task) override { task(); }

  // An empty return means the job was taken. A closed queue gives the job back and records
  // nothing. The lambda holds a pointer to this Recorder, which must outlive it.
  SendJob queue(bool open = true) {
    return [this, open](ImportJob job) -> std::optional<ImportJob> {
      if (!open) return job;
      std::string step = job.kind == ImportKind::Images ? "images" : "documents";
      for (const std::string& p : job.paths) step += " " + p.substr(p.rfind('/') + 1);
      steps.push_back(step);
      return std::nullopt;
    };
  }

  std::vector<std::string> steps;
};

class FileDrop : public testing::ImportTest {};

// The drop begins with a document, yet the kinds leave in a fixed order: texts, pictures,
// documents. Within a kind the order of the drop is kept.
TEST_F(FileDrop, SortsHandsOnAndOrdersOneDrop) {
  for (const char* name : {"notes.md", "plan.txt", "NOTES.MD", "readme.Markdown", "photo.JPEG", "diagram.svg",
                           "report.DOCX", "page.HTM", "data.csv", "book.epub", ".md", "archive.tar.gz", "clip.mp4",
                           "noext"})
    file(name, "x");
  make_dir(path("in/folder.pdf"));
  auto in = [&](const std::string& name) { return path("in/" + name); };
  Recorder r;
  // Left out are the folder, the missing file, the bare ".md" and the unknown kinds. The last
  // three paths name files already in the list, two of them spelled with "//" and "/./", and count
  // once.
  handle_file_drop(r, r.queue(),
                   {in("report.DOCX"), in("notes.md"), in("photo.JPEG"), in("NOTES.MD"), in("readme.Markdown"),
                    in("page.HTM"), in("folder.pdf"), in("gone.pdf"), in("plan.txt"), in("diagram.svg"),
                    in("data.csv"), in(".md"), in("archive.tar.gz"), in("clip.mp4"), in("noext"), in("book.epub"),
                    path("in//notes.md"), path("in/./photo.JPEG"), in("report.DOCX")});
  // Text extensions match in lower case only, so NOTES.MD and readme.Markdown are absent, while
  // photo.JPEG and report.DOCX pass in capitals.
  EXPECT_EQ(r.steps, (std::vector<std::string>{
                         "quillnest://drop-open [\"" + in("notes.md") + "\",\"" + in("plan.txt") + "\"]",
                         "images photo.JPEG diagram.svg",
                         "quillnest://import-begin [\"report.DOCX\",\"page.HTM\",\"data.csv\",\"book.epub\"]",
                         "documents report.DOCX page.HTM data.csv book.epub",
                     }));
}

// A folder, a missing file and an empty drop send nothing at all, not even an event with an empty
// list.
TEST_F(FileDrop, KindsWithoutFilesGiveNothing) {
  file("a.pdf", "x");
  Recorder r;
  handle_file_drop(r, r.queue(), {path("in"), path("in/missing.md")});
  handle_file_drop(r, r.queue(), {});
  EXPECT_TRUE(r.steps.empty());
  handle_file_drop(r, r.queue(), {path("in/a.pdf")});
  EXPECT_EQ(r.steps, (std::vector<std::string>{"quillnest://import-begin [\"a.pdf\"]", "documents a.pdf"}));
}

TEST_F(FileDrop, APathHoldingNulIsRefusedWhateverItsTwoHalvesName) {
  using namespace std::string_literals;
  for (const char* name : {"real.docx", "real.md", "real.png"}) file(name, "x");
  Recorder r;
  // The s suffix keeps the NUL inside the string. A system call would stop reading there and find
  // the existing real.docx, so the whole path has to be checked before the file system is asked.
  handle_file_drop(r, r.queue(),
                   {path("in/real.docx") + "\0/other.docx"s, path("in/real.md") + "\0.md"s,
                    path("in/real.png") + "\0x.png"s, path("in/real.docx\0"s)});
  EXPECT_TRUE(r.steps.empty());
}

TEST_F(FileDrop, AMarkdownPathThatIsNotTextSendsNoOpenButTheRestGoesOn) {
  std::string bad = file("bad\xFF.md", "x");
  std::string ok = file("ok.md", "x");
  std::string image = file("p\xFF.png", "x");
  Recorder r;
  // One name that cannot be written as text holds back the whole drop-open, ok.md included. The
  // images job carries raw paths and still goes out.
  handle_file_drop(r, r.queue(), {ok, bad, image});
  EXPECT_EQ(r.steps, std::vector<std::string>{"images p\xFF.png"});
  // Names go out as text: a byte that is not UTF-8 becomes U+FFFD.
  file("r\xFF.csv", "x");
  r.steps.clear();
  handle_file_drop(r, r.queue(), {path("in/r\xFF.csv")});
  EXPECT_EQ(r.steps.front(), "quillnest://import-begin [\"r\xEF\xBF\xBD.csv\"]");
}

// import-begin has already been sent when the queue refuses the documents, so an import-done
// naming each file as failed must follow it. Pictures have no begin event and leave only a log
// line.
TEST_F(FileDrop, AClosedQueue) {
  for (const char* name : {"a.png", "b.pdf", "c.html"}) file(name, "x");
  Recorder r;
  handle_file_drop(r, r.queue(false), {path("in/a.png"), path("in/b.pdf"), path("in/c.html")});
  EXPECT_EQ(r.steps, (std::vector<std::string>{
                         "quillnest://import-begin [\"b.pdf\",\"c.html\"]",
                         "quillnest://import-done {\"opened\":[],\"archived\":[],\"failed\":"
                         "[\"「b.pdf」：导入队列不可用\",\"「c.html」：导入队列不可用\"]}",
                     }));
  EXPECT_EQ(log_lines(), std::vector<std::string>{"WARN  quillnest_app_lib] 图片导入队列不可用，本次拖入图片未落盘"});
}

TEST(ImportQueue, DeliversInOrderUntilTheSenderIsGoneAndRefusesOnceTheReceiverIs) {
  auto [sender, receiver] = make_import_queue();
  // send returns the job when it is refused and nothing when it is taken, so false means success
  // here.
  EXPECT_FALSE(sender.send({ImportKind::Images, {"a"}}));
  EXPECT_FALSE(sender.send({ImportKind::Documents, {"b"}}));
  {
    ImportSender gone = std::move(sender);
  }
  auto first = receiver.receive();
  auto second = receiver.receive();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->paths, std::vector<std::string>{"a"});
  EXPECT_EQ(second->kind, ImportKind::Documents);
  // Both jobs outlived the sender; with the queue drained and no sender left, receive returns
  // empty instead of waiting.
  EXPECT_FALSE(receiver.receive());

  auto [open_sender, closed_receiver] = make_import_queue();
  { ImportReceiver gone = std::move(closed_receiver); }
  auto back = open_sender.send({ImportKind::Documents, {"c"}});
  ASSERT_TRUE(back);
  EXPECT_EQ(back->paths, std::vector<std::string>{"c"});
}

}  // namespace
}  // namespace quillnest::import
