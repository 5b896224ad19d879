#include <sys/stat.h>

#include "vault/base64.hpp"
#include "vault/images.hpp"
#include "vault_commands_fixture.hpp"

namespace quillnest::vault {
namespace {

using ImageCommands = testing::VaultCommands;
using testing::args;

const std::string kPngBase64 = "iVBORw0KGgo=";  // 89 50 4E 47 0D 0A 1A 0A
const std::string kPngBytes = "\x89PNG\r\n\x1A\n";

std::string save_args(const std::string& data, const std::string& mime) {
  return args({{"data", data}, {"mime", mime}});
}

TEST_F(ImageCommands, SaveRefusalsComeBeforeAnyWrite) {
  const std::string svg_late = "<?xml version=\"1.0\"?>" + std::string(1010, ' ') + "<svg></svg>";
  expect_refusals({
      {"image_save", save_args(kPngBase64, "image/PNG"), "收编文件失败: 不支持的图片类型: image/PNG"},
      {"image_save", save_args(kPngBase64, "image/bmp"), "收编文件失败: 不支持的图片类型: image/bmp"},
      {"image_save", save_args("iVBO-w0K", "image/png"), "收编文件失败: base64 解码失败: 无效 base64 字符: -"},
      {"image_save", save_args("iVBO_w0K", "image/png"), "收编文件失败: base64 解码失败: 无效 base64 字符: _"},
      {"image_save", save_args("iVBO\tw0K", "image/png"), "收编文件失败: base64 解码失败: 无效 base64 字符: \t"},
      {"image_save", save_args("iVBO\u00e4", "image/png"), "收编文件失败: base64 解码失败: 无效 base64 字符: \u00c3"},
      {"image_save", save_args("   ", "image/png"), "收编文件失败: 图片数据为空"},
      {"image_save", save_args("====", "image/png"), "收编文件失败: 图片数据为空"},
      {"image_save", save_args("data:image/png;base64,", "image/png"), "收编文件失败: 图片数据为空"},
      {"image_save", save_args("A", "image/png"), "收编文件失败: 图片数据为空"},
      {"image_save", save_args(kPngBase64, "image/jpeg"), "收编文件失败: 文件头与声明格式 image/jpeg 不符"},
      {"image_save", save_args(encode_base64("RIFF1234WEB"), "image/webp"),
       "收编文件失败: 文件头与声明格式 image/webp 不符"},
      {"image_save", save_args(encode_base64(svg_late), "image/svg+xml"),
       "收编文件失败: 文件头与声明格式 image/svg+xml 不符"},
      {"image_save", R"({"data":"x"})",
       "invalid args `mime` for command `image_save`: command image_save missing required key mime"},
  });
  struct stat st;
  EXPECT_NE(::stat(ws("images").c_str(), &st), 0);
}

TEST_F(ImageCommands, TheSizeBoundCountsEveryCharacter) {
  std::string at_bound(22369617, ' ');
  EXPECT_EQ(call("image_save", save_args(at_bound, "image/png")).body, "收编文件失败: 图片数据为空");
  EXPECT_EQ(call("image_save", save_args(at_bound + " ", "image/png")).body, "收编文件失败: 图片超过 16 MB 上限");
  EXPECT_EQ(call("image_save", save_args("data:," + at_bound + " ", "image/png")).body,
            "收编文件失败: 图片超过 16 MB 上限");
}

TEST_F(ImageCommands, AcceptedSpellingsDecodeToTheSameBytes) {
  for (std::string data : {kPngBase64, std::string("iVBORw0KGgo"), std::string("iVBORw0K\r\nGgo="),
                           std::string("data:image/png;base64,iVBOR w0KGgo==!!"), std::string("iVBORw0KGgo=-_")}) {
    std::string rel = path_of("image_save", save_args(data, "image/png"));
    ASSERT_TRUE(rel.starts_with("images/paste-")) << rel;
    EXPECT_EQ(read(ws(rel)), kPngBytes) << data;
  }
  const std::string svg = "<?xml version=\"1.0\"?><!-- drawn --><SVG xmlns=\"http://www.w3.org/2000/svg\"/>";
  for (auto [bytes, mime] : {std::pair<std::string, std::string>{svg, "image/svg+xml"},
                             {"\xFF\xD8\xFF\xE0", "image/jpg"},
                             {"GIF89a", "image/gif"},
                             {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "image/webp"}}) {
    std::string rel = path_of("image_save", save_args(encode_base64(bytes), mime));
    EXPECT_EQ(read(ws(rel)), bytes) << mime;
  }
}

TEST_F(ImageCommands, SaveThenReadGivesTheSameBytes) {
  std::string bytes = kPngBytes;
  for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(i * 31);
  std::string rel = path_of("image_save", save_args(encode_base64(bytes), "image/png"));
  EXPECT_EQ(path_of("image_read", args({{"rel", rel}})), "data:image/png;base64," + encode_base64(bytes));
  auto lines = log_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "INFO  quillnest_app_lib::vault] 保存图片: " + ws(rel) + " (" + std::to_string(bytes.size()) +
                          " bytes)");
}

TEST_F(ImageCommands, StampsAreUtcPlus8AndNamesInOneSecondNeverMeet) {
  EXPECT_EQ(paste_stamp(1741915805), "20250314-093005");  // 2025-03-14 01:30:05 UTC
  EXPECT_EQ(paste_stamp(1735675200), "20250101-040000");  // 2024-12-31 20:00:00 UTC
  EXPECT_EQ(paste_stamp(-5), "19700101-080000");
  EXPECT_EQ(paste_stamp(951782400), "20000229-080000");
  EXPECT_EQ(save_pasted_image(root, kPngBytes, "png", 1741915805), "images/paste-20250314-093005.png");
  EXPECT_EQ(save_pasted_image(root, kPngBytes, "png", 1741915805), "images/paste-20250314-093005-2.png");
  EXPECT_EQ(save_pasted_image(root, "GIF8", "gif", 1741915805), "images/paste-20250314-093005.gif");
  write(ws("images/paste-20250314-093005-3.png"), "someone else's");
  EXPECT_EQ(save_pasted_image(root, kPngBytes, "png", 1741915805), "images/paste-20250314-093005-4.png");
  EXPECT_EQ(read(ws("images/paste-20250314-093005-3.png")), "someone else's");
}

TEST_F(ImageCommands, ReadScenarios) {
  make_dir(ws("images"));
  make_dir(ws("notes"));
  make_dir(path("outside"));
  write(ws("images/a.PNG"), kPngBytes);
  write(ws("images/b.jpeg"), "jpeg bytes");
  write(ws("images/c.svg"), "<svg/>");
  write(ws("notes/a.md"), "");
  write(path("outside/x.png"), kPngBytes);
  symlink(path("outside/x.png"), ws("images/leak.png"));
  ASSERT_EQ(::mkfifo(ws("images/pipe.png").c_str(), 0644), 0);
  EXPECT_EQ(path_of("image_read", args({{"rel", "images/a.PNG"}})), "data:image/png;base64," + kPngBase64);
  EXPECT_EQ(path_of("image_read", args({{"rel", "images/b.jpeg"}})), "data:image/jpeg;base64," + encode_base64("jpeg bytes"));
  EXPECT_EQ(path_of("image_read", args({{"rel", ws("images/c.svg")}})), "data:image/svg+xml;base64,PHN2Zy8+");
  expect_refusals({
      {"image_read", args({{"rel", "notes/a.md"}}), "收编文件失败: 非法图片路径: notes/a.md"},
      {"image_read", args({{"rel", "../outside/x.png"}}), "收编文件失败: 非法图片路径: ../outside/x.png"},
      {"image_read", args({{"rel", path("outside/x.png")}}), "收编文件失败: 非法图片路径: " + path("outside/x.png")},
      {"image_read", args({{"rel", "images/leak.png"}}), "收编文件失败: 非法图片路径: images/leak.png"},
      {"image_read", args({{"rel", std::string("images/a.PNG\0.md", 16)}}),
       "收编文件失败: 非法图片路径: images/a.PNG\\u0000.md"},
      {"image_read", args({{"rel", "images/pipe.png"}}), "收编文件失败: 图片读取失败: Invalid argument (os error 22)"},
      {"image_read", args({{"rel", "images/none.png"}}),
       "收编文件失败: 图片读取失败: No such file or directory (os error 2)"},
  });
  auto lines = log_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "WARN  quillnest_app_lib::vault] 图片读取失败: " + ws("images/pipe.png") +
                          " — Invalid argument (os error 22)");
}

}  // namespace
}  // namespace quillnest::vault
