/*
 * Pins down the menu bar's table, the accelerator parser and the event sent when an item is
 * chosen. The table is flattened into text rows and compared whole, so a change to a title, id,
 * label, accelerator or position shows up as a differing row. Further tests walk the same table to
 * check the predefined kinds and to feed its accelerators to the parser, while the forwarding test
 * uses a recording host in place of a window.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "shell/menu_events.hpp"
#include "shell/menu_items.hpp"
#include "support/test_app.hpp"

namespace quillnest::shell {
namespace {

// One row per entry: submenu title, then "own id label accelerator",
// "predefined label keys" or "separator".
std::vector<std::string> rows() {
  std::vector<std::string> out;
  for (const Submenu& s : menu_bar()) {
    for (const MenuEntry& e : s.entries) {
      std::string row = std::string(s.title) + " | ";
      switch (e.kind) {
        case MenuEntryKind::Own: row += "own " + std::string(e.id) + " " + std::string(e.label); break;
        case MenuEntryKind::Predefined: row += "predefined " + std::string(e.label); break;
        case MenuEntryKind::Separator: row += "separator"; break;
      }
      // Entries without an accelerator get no brackets, as in the row for "theme".
      if (!e.accelerator.empty()) row += " [" + std::string(e.accelerator) + "]";
      out.push_back(row);
    }
  }
  return out;
}

TEST(Menu, BarHasTheFourSubmenusInOrder) {
  const std::vector<std::string> expected = {
      "QuillNest | predefined &About",
      "QuillNest | separator",
      "QuillNest | own quit 退出 QuillNest [CmdOrCtrl+Q]",
      "文件 | own new 新建笔记 [CmdOrCtrl+N]",
      "文件 | own open 打开\u2026 [CmdOrCtrl+O]",
      "文件 | separator",
      "文件 | own save 保存 [CmdOrCtrl+S]",
      "文件 | own export 导出 HTML [CmdOrCtrl+E]",
      "文件 | separator",
      "文件 | own close-tab 关闭标签 [CmdOrCtrl+W]",
      "编辑 | own undo 撤销 [CmdOrCtrl+Z]",
      "编辑 | own redo 重做 [CmdOrCtrl+Shift+Z]",
      "编辑 | separator",
      "编辑 | predefined Cu&t [CmdOrCtrl+X]",
      "编辑 | predefined &Copy [CmdOrCtrl+C]",
      "编辑 | predefined &Paste [CmdOrCtrl+V]",
      "编辑 | predefined Select &All [CmdOrCtrl+A]",
      "视图 | own search 搜索笔记 [CmdOrCtrl+K]",
      "视图 | own cycle-view 切换视图 [CmdOrCtrl+\\]",
      "视图 | own zen 写作区 [CmdOrCtrl+Shift+F]",
      "视图 | separator",
      "视图 | own theme 切换外观",
      "视图 | own focus 专注模式",
  };
  EXPECT_EQ(rows(), expected);
}

// The text rows show only a predefined entry's label, so its kind is compared here, in menu order;
// such entries must also carry no id.
TEST(Menu, PredefinedItemsAreTheFivePlatformOnes) {
  std::vector<PredefinedItem> kinds;
  for (const Submenu& s : menu_bar())
    for (const MenuEntry& e : s.entries)
      if (e.kind == MenuEntryKind::Predefined) {
        kinds.push_back(e.predefined);
        EXPECT_TRUE(e.id.empty());
      }
  EXPECT_EQ(kinds, (std::vector<PredefinedItem>{PredefinedItem::About, PredefinedItem::Cut, PredefinedItem::Copy,
                                                PredefinedItem::Paste, PredefinedItem::SelectAll}));
}

TEST(Menu, EveryAcceleratorParsesAndNoTwoItemsShareOne) {
  // Shift and key are enough to tell accelerators apart, since the parser demands the CmdOrCtrl
  // prefix: undo gives {false, 'z'} and redo {true, 'z'}, which don't clash.
  std::set<std::pair<bool, char>> seen;
  for (const Submenu& s : menu_bar()) {
    for (const MenuEntry& e : s.entries) {
      if (e.accelerator.empty()) continue;
      auto a = parse_accelerator(e.accelerator);
      // A failed parse must end the test here, because the next line dereferences the result.
      ASSERT_TRUE(a) << e.accelerator;
      // insert reports false in `second` when the pair is already present, which exposes a
      // duplicate shortcut.
      EXPECT_TRUE(seen.insert({a->shift, a->key}).second) << e.accelerator;
    }
  }
}

TEST(Menu, AcceleratorParts) {
  struct Case {
    std::string_view text;
    std::optional<Accelerator> parts;
  };
  // Letters come back in lower case, so "Q" yields 'q'. A missing key, another prefix, a function
  // key or a digit yields nullopt.
  const Case cases[] = {
      {"CmdOrCtrl+Q", Accelerator{false, 'q'}},
      {"CmdOrCtrl+Shift+Z", Accelerator{true, 'z'}},
      {"CmdOrCtrl+\\", Accelerator{false, '\\'}},
      {"CmdOrCtrl+", std::nullopt},
      {"Ctrl+Q", std::nullopt},
      {"CmdOrCtrl+Shift+", std::nullopt},
      {"CmdOrCtrl+F1", std::nullopt},
      {"CmdOrCtrl+1", std::nullopt},
  };
  for (const Case& c : cases) {
    auto got = parse_accelerator(c.text);
    // Once both sides agree on having a value, c.parts can be dereferenced whenever `got` holds
    // one.
    ASSERT_EQ(got.has_value(), c.parts.has_value()) << c.text;
    if (got) {
      EXPECT_EQ(got->shift, c.parts->shift) << c.text;
      EXPECT_EQ(got->key, c.parts->key) << c.text;
    }
  }
}

TEST(Menu, ForwardingEmitsTheIdAsAJsonString) {
  quillnest::testing::RecordingHost host;
  forward_menu_event(host, "close-tab");
  forward_menu_event(host, "quit");
  auto events = host.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "quillnest://menu-action");
  // The body is JSON text, so the quotes are part of the expected string.
  EXPECT_EQ(events[0].body, "\"close-tab\"");
  EXPECT_EQ(events[1].body, "\"quit\"");
}

}  // namespace
}  // namespace quillnest::shell
