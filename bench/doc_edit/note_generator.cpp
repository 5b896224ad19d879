#include "note_generator.hpp"

#include <array>
#include <random>
#include <string_view>

namespace quillnest::bench {
namespace {

constexpr std::array<std::string_view, 12> kBlocks = {
    "## Section heading\n",
    "A paragraph of ordinary English text with **bold**, _emphasis_, `inline code` and a link to "
    "www.example.com, long enough to wrap over a few lines in the preview.\n",
    "这是一段中文段落，包含一些标点符号。记录今天的工作：阅读文档、整理笔记、编写代码，并且测试增量渲染的性能。\n",
    "Mixed 中文 and English with emoji 😀🎉 in one paragraph,\nwritten over two lines.\n",
    "- first item\n- second item with `code`\n- [ ] a task\n- [x] a finished task\n",
    "1. step one\n2. step two\n   - nested point\n3. step three\n",
    "> A quoted remark that spans\n> two lines of the note.\n",
    "```cpp\nint main() {\n  std::vector<int> v{1, 2, 3};\n  return v.size();\n}\n```\n",
    "```python\ndef greet(name):\n    return f\"hello {name}\"\n```\n",
    "| name | value |\n|------|-------|\n| alpha | 1 |\n| beta | 2 |\n",
    "    indented code line\n    another line\n",
    "---\n",
};

}  // namespace

std::string generate_note(std::size_t bytes) {
  std::mt19937 rng(42);
  std::string note = "# Generated note\n\n";
  while (note.size() < bytes) {
    note += kBlocks[rng() % kBlocks.size()];
    note += '\n';
  }
  return note;
}

}  // namespace quillnest::bench
