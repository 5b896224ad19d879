#include "shell/menu_items.hpp"

namespace quillnest::shell {

namespace {

constexpr MenuEntry own(std::string_view id, std::string_view label, std::string_view accelerator = {}) {
  return {MenuEntryKind::Own, id, label, accelerator};
}
constexpr MenuEntry predefined(PredefinedItem item, std::string_view label, std::string_view keys = {}) {
  return {MenuEntryKind::Predefined, {}, label, keys, item};
}
constexpr MenuEntry kSeparator{MenuEntryKind::Separator, {}, {}, {}};

constexpr MenuEntry kAppMenu[] = {
    predefined(PredefinedItem::About, "&About"),
    kSeparator,
    own("quit", "退出 QuillNest", "CmdOrCtrl+Q"),
};

constexpr MenuEntry kFileMenu[] = {
    own("new", "新建笔记", "CmdOrCtrl+N"),
    own("open", "打开…", "CmdOrCtrl+O"),
    kSeparator,
    own("save", "保存", "CmdOrCtrl+S"),
    own("export", "导出 HTML", "CmdOrCtrl+E"),
    kSeparator,
    own("close-tab", "关闭标签", "CmdOrCtrl+W"),
};

constexpr MenuEntry kEditMenu[] = {
    own("undo", "撤销", "CmdOrCtrl+Z"),
    own("redo", "重做", "CmdOrCtrl+Shift+Z"),
    kSeparator,
    predefined(PredefinedItem::Cut, "Cu&t", "CmdOrCtrl+X"),
    predefined(PredefinedItem::Copy, "&Copy", "CmdOrCtrl+C"),
    predefined(PredefinedItem::Paste, "&Paste", "CmdOrCtrl+V"),
    predefined(PredefinedItem::SelectAll, "Select &All", "CmdOrCtrl+A"),
};

constexpr MenuEntry kViewMenu[] = {
    own("search", "搜索笔记", "CmdOrCtrl+K"),
    own("cycle-view", "切换视图", "CmdOrCtrl+\\"),
    own("zen", "写作区", "CmdOrCtrl+Shift+F"),
    kSeparator,
    own("theme", "切换外观"),
    own("focus", "专注模式"),
};

constexpr Submenu kMenuBar[] = {
    {"QuillNest", kAppMenu},
    {"文件", kFileMenu},
    {"编辑", kEditMenu},
    {"视图", kViewMenu},
};

}  // namespace

std::span<const Submenu> menu_bar() { return kMenuBar; }

std::optional<Accelerator> parse_accelerator(std::string_view text) {
  constexpr std::string_view kCtrl = "CmdOrCtrl+";
  constexpr std::string_view kShift = "Shift+";
  if (!text.starts_with(kCtrl)) return std::nullopt;
  text.remove_prefix(kCtrl.size());
  Accelerator a{text.starts_with(kShift), 0};
  if (a.shift) text.remove_prefix(kShift.size());
  if (text.size() != 1) return std::nullopt;
  char c = text[0];
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (!((c >= 'a' && c <= 'z') || c == '\\')) return std::nullopt;
  a.key = c;
  return a;
}

}  // namespace quillnest::shell
