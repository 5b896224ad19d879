/*
 * Runs run_documents_job on real files in a sandboxed workspace and checks the notes, pictures,
 * attachments, log lines and closing event it leaves. A path ends as opened when it became a
 * Markdown note, as archived when a PDF could not be converted but was kept as an attachment, and
 * as failed otherwise. Most tests go through run(), which turns the event body into an Outcome.
 * The last test feeds two jobs through the queue to import_worker_main, with a host that throws on
 * the first one.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "import/document_import.hpp"
#include "import/import_worker.hpp"
#include "import_fixture.hpp"
#include "json/json.hpp"
#include "office_fixtures.hpp"
#include "pdf_maker.hpp"
#include "vault/workspace.hpp"

namespace quillnest::import {
namespace {

using convert::testing::make_pdf;
using convert::testing::PdfPage;

// The eight-byte PNG signature and then filler, which no decoder would accept; the tests expect it
// stored byte for byte all the same.
const std::string kPicture = std::string("\x89PNG\r\n\x1a\n", 8) + "picture";

// The lists of one import-done body. Opened notes come as full paths, archived files as paths
// relative to the workspace root, and failures as a message with the file name in 「」 followed by
// the reason.
struct Outcome {
  std::vector<std::string> opened, archived, failed;
};

class DocumentImport : public testing::ImportTest {
 protected:
  // Counts the events before the job, so a test may call this more than once and each job must
  // still add exactly one event, even when it has no files.
  Outcome run(std::vector<std::string> paths) {
    size_t before = events().size();
    run_documents_job(host, {ImportKind::Documents, std::move(paths)});
    auto all = events();
    EXPECT_EQ(all.size(), before + 1);
    EXPECT_EQ(all.back().name, "quillnest://import-done");
    json::Value v = json::parse(all.back().body);
    // Members are read by position, not by name; the checks further down pin the name at each
    // position, so a body in another order fails.
    auto texts = [&](size_t i) {
      std::vector<std::string> out;
      for (const json::Value& t : *v.as_object()->at(i).second.as_array()) out.push_back(*t.as_string());
      return out;
    };
    EXPECT_EQ(v.as_object()->at(0).first, "opened");
    EXPECT_EQ(v.as_object()->at(1).first, "archived");
    EXPECT_EQ(v.as_object()->at(2).first, "failed");
    return {texts(0), texts(1), texts(2)};
  }
  std::string note(const std::string& name) { return root + "/" + name; }
};

// data.md exists before the job, so the CSV has to take the next free name, "data 2.md", and leave
// the first file as it was.
TEST_F(DocumentImport, HtmlAndCsvBecomeNotesWithTheConvertersOutputExactly) {
  // B1 EA CC E2 is GBK for 标题 and the lone 0x80 reads as €, so the finished note shows that the
  // page is decoded by its charset before it is converted.
  std::string page = file("page.html", "<meta charset=gbk><h1>\xB1\xEA\xCC\xE2</h1><p>\x80 <b>x</b></p>");
  std::string data = file("data.csv", "a,b\n1,2\n");
  write(note("data.md"), "taken");
  Outcome out = run({page, data});
  EXPECT_EQ(out.opened, (std::vector<std::string>{note("page.md"), note("data 2.md")}));
  EXPECT_TRUE(out.archived.empty() && out.failed.empty());
  EXPECT_EQ(read(note("page.md")), "# 标题\n\n€ **x**\n");
  EXPECT_EQ(read(note("data 2.md")), "| a | b |\n| --- | --- |\n| 1 | 2 |\n");
  EXPECT_EQ(read(note("data.md")), "taken");
  EXPECT_EQ(log_lines(), (std::vector<std::string>{
                             "INFO  quillnest_app_lib::vault] 导入 HTML 转 Markdown: " + page + " → " + note("page.md"),
                             "INFO  quillnest_app_lib::vault] 导入文档转 Markdown: " + data + " → " + note("data 2.md"),
                         }));
}

// A Word document with a picture of each kind: one a note shows, one it
// does not (left out at once), one stored twice.
std::string docx_with_pictures() {
  // The alt text travels in descr and ends up as the link text or, for a picture that is not
  // stored, as plain text. The id has to match a relationship made by rel below, which leads to
  // the file in the archive.
  auto drawing = [](const std::string& alt, const std::string& id) {
    return "<w:r><w:drawing><wp:inline><wp:docPr id=\"1\" name=\"P\" descr=\"" + alt +
           "\"/><a:graphic><a:graphicData><a:blip r:embed=\"" + id +
           "\"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
  };
  auto rel = [](const std::string& id, const std::string& target) {
    return "<Relationship Id=\"" + id +
           "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"" + target +
           "\"/>";
  };
  return convert::testing::docx("<w:p>" + drawing("Chart", "rIdA") + "</w:p><w:p>" + drawing("Clip art", "rIdB") +
                                    "</w:p><w:p>" + drawing("Chart again", "rIdA") + "</w:p>",
                                rel("rIdA", "media/a.png") + rel("rIdB", "media/b.wmf"),
                                {{"word/media/a.png", kPicture}, {"word/media/b.wmf", "\xD7\xCD\xC6\x9A wmf"}});
}

TEST_F(DocumentImport, PicturesLandInTheImagesFolderLinkedFromTheNote) {
  std::string doc = file("report.docx", docx_with_pictures());
  Outcome out = run({doc});
  ASSERT_EQ(out.opened, (std::vector<std::string>{note("report.md")}));
  std::string md = read(note("report.md"));
  // Each link resolves from the note, which lies in the root, to a file
  // holding the picture's bytes.
  std::vector<std::string> linked;
  // `at` stands on the closing bracket of the link text. In "![Chart](images/p.png)" it is 7, the
  // target starts at 9 and the closing parenthesis is at 21, so the length is 21 - 7 - 2 = 12.
  for (size_t at = md.find("](images/"); at != std::string::npos; at = md.find("](images/", at + 1)) {
    std::string target = md.substr(at + 2, md.find(')', at) - at - 2);
    EXPECT_TRUE(target.starts_with("images/paste-") && target.ends_with(".png")) << target;
    EXPECT_EQ(read(root + "/" + target), kPicture);
    linked.push_back(target);
  }
  // Must stop the test on failure, since both elements are indexed right after it.
  ASSERT_EQ(linked.size(), 2u);
  // The document refers to one embedded file twice, and each use gets a stored copy of its own, so
  // the two links differ.
  EXPECT_NE(linked[0], linked[1]);
  // The WMF leaves its alt text in place and is counted in the closing line as the one picture not
  // saved.
  EXPECT_EQ(md, "![Chart](" + linked[0] + ")\n\nClip art\n\n![Chart again](" + linked[1] + ")\n\n（1 张图片未能保存）\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root + "/images"), {}), 2);
}

TEST_F(DocumentImport, PicturesThatCannotBeStoredLeaveTheirAltText) {
  // A plain file under the name of the folder makes every attempt to store a picture there fail.
  write(root + "/images", "a file where the folder would be");
  std::string doc = file("report.docx", docx_with_pictures());
  Outcome out = run({doc});
  ASSERT_EQ(out.opened, (std::vector<std::string>{note("report.md")}));
  // Three are counted: the two uses of a.png and the WMF. Only the two failed writes are logged,
  // which is why two warnings are expected below and not three.
  EXPECT_EQ(read(note("report.md")), "Chart\n\nClip art\n\nChart again\n\n（3 张图片未能保存）\n");
  EXPECT_EQ(warnings().size(), 2u);
  EXPECT_TRUE(warnings()[0].starts_with("WARN  quillnest_app_lib] 文档图片保存失败 " + doc + ": ")) << warnings()[0];
}

// A stem that is not valid UTF-8 falls back to 未命名, leading dots are dropped, and a stem that
// already ends in .md does not get a second one.
TEST_F(DocumentImport, NamesComeFromTheStem) {
  std::string odd = file("\xFF.csv", "x\n");
  std::string dotted = file("..weekly.csv", "x\n");
  std::string markdownish = file("plan.md.csv", "x\n");
  Outcome out = run({odd, dotted, markdownish});
  EXPECT_EQ(out.opened, (std::vector<std::string>{note("未命名.md"), note("weekly.md"), note("plan.md")}));
}

// 64 << 20 is 67108864 bytes. A file of exactly that size passes the limit and fails only when the
// ZIP reader looks at it; one byte more is refused with the size message instead.
TEST_F(DocumentImport, SizeLimitOnSparseFiles) {
  std::string exact = sparse("exact.docx", "PK", 64 << 20);
  std::string over = sparse("over.docx", "PK", (64 << 20) + 1);
  Outcome out = run({exact, over});
  EXPECT_EQ(out.failed, (std::vector<std::string>{"「exact.docx」：文档转换失败: malformed document (ZIP archive): not a zip archive",
                                                  "「over.docx」：收编文件失败: 超过 64 MB 上限"}));
}

// Five PDFs take different ways through the fallback: encrypted, too big to convert, wrong header,
// shorter than the header, and already inside attachments.
TEST_F(DocumentImport, PdfFallback) {
  std::string locked = file("locked.pdf", make_pdf({PdfPage{{"secret"}}}, true));
  std::string big = sparse("big.pdf", "%PDF-1.4\n", (64 << 20) + 1);
  std::string scan = file("scan.pdf", "GIF89a not a pdf");
  std::string tiny = file("tiny.pdf", "%PD");
  make_dir(root + "/attachments/sub");
  // A file that already lies under attachments stays where it is and is reported by its relative
  // path. Its content is no PDF at all, so the header check that stops scan.pdf does not apply to
  // it.
  std::string kept = root + "/attachments/sub/kept.pdf";
  write(kept, "not even a PDF");
  Outcome out = run({locked, big, scan, tiny, kept});
  EXPECT_EQ(out.archived, (std::vector<std::string>{"attachments/locked.pdf", "attachments/big.pdf",
                                                    "attachments/sub/kept.pdf"}));
  // Both files fail twice, in conversion and in archiving, but the user is shown the conversion
  // error alone; the second reason goes only to the log.
  EXPECT_EQ(out.failed, (std::vector<std::string>{"「scan.pdf」：文档转换失败: malformed document: not a readable PDF file",
                                                  "「tiny.pdf」：文档转换失败: malformed document: not a readable PDF file"}));
  EXPECT_EQ(read(root + "/attachments/locked.pdf"), read(locked));
  // The 64 MB limit holds for conversion and not for this fallback: the same file that was refused
  // above is archived at its full size.
  EXPECT_EQ(std::filesystem::file_size(root + "/attachments/big.pdf"), (64u << 20) + 1);
  // Still one entry, so no second copy of kept.pdf was made beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root + "/attachments/sub"), {}), 1);
  EXPECT_EQ(warnings(), (std::vector<std::string>{
                            "WARN  quillnest_app_lib] 拖入文档转换失败 " + locked + ": 文档转换失败: document is encrypted",
                            "WARN  quillnest_app_lib] 拖入文档转换失败 " + big + ": 收编文件失败: 超过 64 MB 上限",
                            "WARN  quillnest_app_lib] 拖入文档转换失败 " + scan +
                                ": 文档转换失败: malformed document: not a readable PDF file",
                            "WARN  quillnest_app_lib] 回退收库失败 " + scan + ": 收编文件失败: 文件头与扩展名不符: " + scan,
                            "WARN  quillnest_app_lib] 拖入文档转换失败 " + tiny +
                                ": 文档转换失败: malformed document: not a readable PDF file",
                            "WARN  quillnest_app_lib] 回退收库失败 " + tiny + ": 收编文件失败: 文件头与扩展名不符: " + tiny,
                            "WARN  quillnest_app_lib] 拖入文档转换失败 " + kept +
                                ": 文档转换失败: malformed document: not a readable PDF file",
                        }));
  EXPECT_NE(std::find(log_lines().begin(), log_lines().end(),
                      "INFO  quillnest_app_lib::vault] 收进附件: " + locked + " → " + root + "/attachments/locked.pdf"),
            log_lines().end());
}

// The first copy keeps the name Report.PDF as it was dropped. The second is numbered, and its
// extension comes out in lower case.
TEST_F(DocumentImport, TheSamePdfArchivedTwiceGetsANumber) {
  std::string report = file("Report.PDF", make_pdf({PdfPage{{"x"}}}, true));
  run({report});
  Outcome second = run({report});
  EXPECT_EQ(second.archived, std::vector<std::string>{"attachments/Report 2.pdf"});
  EXPECT_TRUE(std::filesystem::exists(root + "/attachments/Report.PDF"));
}

// Opening a FIFO for reading normally waits for a writer, and none ever comes here, so the job has
// to refuse it rather than wait. Conversion and fallback each report it as EINVAL, error 22.
TEST_F(DocumentImport, OnlyRegularFilesAreRead) {
  std::string pipe = fifo("x.pdf");
  Outcome out = run({pipe});
  EXPECT_EQ(out.failed, std::vector<std::string>{"「x.pdf」：收编文件失败: 读取失败: Invalid argument (os error 22)"});
  EXPECT_EQ(warnings().back(),
            "WARN  quillnest_app_lib] 回退收库失败 " + pipe + ": 收编文件失败: 拖入附件读取失败 " + pipe +
                ": Invalid argument (os error 22)");
}

// An empty job still sends its import-done, with three empty lists; run() would fail if no event
// came.
TEST_F(DocumentImport, JobsWithoutSuccess) {
  Outcome none = run({});
  EXPECT_TRUE(none.opened.empty() && none.archived.empty() && none.failed.empty());
  Outcome all = run({path("in/gone.csv"), file("bad.csv", "\"open")});
  EXPECT_TRUE(all.opened.empty() && all.archived.empty());
  EXPECT_EQ(all.failed, (std::vector<std::string>{
                            "「gone.csv」：收编文件失败: 读取失败: No such file or directory (os error 2)",
                            "「bad.csv」：文档转换失败: malformed document (line 1): unterminated quoted field"}));
}

// The configuration names a folder that nothing in this test creates, so the job has to make it
// before it can write the note.
TEST_F(DocumentImport, TheWorkspaceRootIsCreatedWhenMissing) {
  std::string fresh = path("fresh/ws");
  vault::save_workspace_config(fresh);
  Outcome out = run({file("a.csv", "x\n")});
  EXPECT_EQ(out.opened, std::vector<std::string>{fresh + "/a.md"});
}

// A host whose first import-done fails as a broken emission would.
class FailingOnce : public ipc::Host {
 public:
  // The flag is set before the throw, so only the first import-done is lost and the next one is
  // recorded. Just the payload is kept, without the event name.
  void emit(std::string_view event, std::string payload) override {
    if (event == "quillnest://import-done" && !failed_) {
      failed_ = true;
      throw std::runtime_error("emit broke");
    }
    events.push_back(payload);
  }
  void post_to_main(std::function<void()> task) override { task(); }
  std::vector<std::string> events;

 private:
  bool failed_ = false;
};

// The first job fails while sending its result. The worker has to catch that, send an import-done
// of its own that lists the file as failed with the exception's text, and then go on to b.csv.
TEST_F(DocumentImport, AJobThatThrowsNeverEndsTheWorker) {
  FailingOnce failing;
  auto [sender, receiver] = make_import_queue();
  (void)sender.send({ImportKind::Documents, {file("a.csv", "x\n")}});
  (void)sender.send({ImportKind::Documents, {file("b.csv", "y\n")}});
  { ImportSender done = std::move(sender); }
  // The sender is already destroyed, so the worker takes the two queued jobs, finds the queue
  // ended and returns. With a live sender this call would not come back.
  import_worker_main(failing, std::move(receiver));
  EXPECT_EQ(failing.events, (std::vector<std::string>{
                                R"({"opened":[],"archived":[],"failed":["「a.csv」：导入任务失败: emit broke"]})",
                                R"({"opened":[")" + note("b.md") + R"("],"archived":[],"failed":[]})",
                            }));
}

}  // namespace
}  // namespace quillnest::import
