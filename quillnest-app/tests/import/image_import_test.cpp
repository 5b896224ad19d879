/*
 * Runs run_images_job with a fixed clock and checks the stored files, the drop-image event and the
 * warnings. A picture is stored when its leading bytes fit its extension and it is no larger than
 * 16 MB, under a name built from the time. Those stored are announced together in one event in job
 * order; each one refused leaves only a warning.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "import/image_import.hpp"
#include "import_fixture.hpp"

namespace quillnest::import {
namespace {

const std::string kPng = "\x89PNG\r\n\x1A\n";
const std::string kJpeg = "\xFF\xD8\xFF\xE0";
// 2025-03-14 09:30:05 at UTC+8.
constexpr std::int64_t kNow = 1741915805;

class ImageImport : public testing::ImportTest {
 protected:
  void run(std::vector<std::string> paths) {
    // The clock is passed in so that the names can be known beforehand; kNow gives
    // 20250314-093005.
    run_images_job(host, {ImportKind::Images, std::move(paths)}, [] { return kNow; });
  }
};

// Numbers are given per extension: the two PNGs of the same second clash and the second becomes
// "-2", while the .jpg and .svg keep the bare time. JPEG is stored as .jpg, and an SVG may have a
// declaration and a comment before its tag, in capitals too.
TEST_F(ImageImport, StoredInJobOrderUnderTheirKindsExtension) {
  std::string a = file("photo.JPEG", kJpeg + "a");
  std::string b = file("b.png", kPng + "b");
  std::string c = file("c.png", kPng + "c");
  std::string d = file("d.svg", "<?xml version=\"1.0\"?><!-- x --><SVG/>");
  run({a, b, c, d});
  auto all = events();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].name, "quillnest://drop-image");
  EXPECT_EQ(all[0].body,
            R"(["images/paste-20250314-093005.jpg","images/paste-20250314-093005.png",)"
            R"("images/paste-20250314-093005-2.png","images/paste-20250314-093005.svg"])");
  EXPECT_EQ(read(root + "/images/paste-20250314-093005.jpg"), kJpeg + "a");
  EXPECT_EQ(read(root + "/images/paste-20250314-093005.png"), kPng + "b");
  EXPECT_EQ(read(root + "/images/paste-20250314-093005-2.png"), kPng + "c");
  EXPECT_TRUE(std::filesystem::exists(a));  // the dropped file stays where it is
}

TEST_F(ImageImport, RefusalsAreLoggedAndOnlyStoredImagesAreAnnounced) {
  std::string wrong = file("a.png", kJpeg);
  // The 1024 blanks push the tag beyond the part of the file that is searched for it.
  std::string late_svg = file("diagram.svg", std::string(1024, ' ') + "<svg/>");
  std::string big = sparse("big.gif", "GIF89a", (16 << 20) + 1);
  std::string pipe = fifo("pipe.webp");
  // 16 << 20 is 16777216 bytes, the largest size still taken; big.gif has one more.
  std::string exact = sparse("exact.gif", "GIF89a", 16 << 20);
  run({wrong, late_svg, big, pipe, path("in/gone.png"), exact});
  auto all = events();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].body, R"(["images/paste-20250314-093005.gif"])");
  EXPECT_EQ(std::filesystem::file_size(root + "/images/paste-20250314-093005.gif"), 16u << 20);
  const std::string w = "WARN  quillnest_app_lib] 拖入图片保存失败 ";
  EXPECT_EQ(warnings(), (std::vector<std::string>{
                            w + wrong + ": 收编文件失败: 文件头与扩展名不符: " + wrong,
                            w + late_svg + ": 收编文件失败: 文件头与扩展名不符: " + late_svg,
                            w + big + ": 收编文件失败: 图片超过 16 MB 上限",
                            w + pipe + ": 收编文件失败: 拖入图片读取失败 " + pipe + ": Invalid argument (os error 22)",
                            w + path("in/gone.png") + ": 收编文件失败: 拖入图片读取失败 " + path("in/gone.png") +
                                ": No such file or directory (os error 2)",
                        }));
}

// Unlike a documents job, which reports even when it has nothing to show, this one stays silent
// without a stored picture.
TEST_F(ImageImport, AJobWhereEveryImageFailsSendsNothing) {
  run({file("x.png", "nope"), file("y.jpg", "")});
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(warnings().size(), 2u);
}

}  // namespace
}  // namespace quillnest::import
