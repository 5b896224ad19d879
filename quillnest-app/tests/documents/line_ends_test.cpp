#include <gtest/gtest.h>

#include <random>

#include "documents/line_ends.hpp"

namespace quillnest::documents {
namespace {

using Others = std::vector<std::pair<std::uint64_t, LineEnds>>;

TEST(DocLineEnds, FileTextBecomesLfAndComesBackByteForByte) {
  const struct {
    std::string file, lf;
    LineEnds style;
    Others others;
  } cases[] = {
      {"", "", LineEnds::Lf, {}},
      {"a", "a", LineEnds::Lf, {}},
      {"a\nb\n", "a\nb\n", LineEnds::Lf, {}},
      {"a\r\nb\r\n", "a\nb\n", LineEnds::CrLf, {}},
      {"a\rb\r", "a\nb\n", LineEnds::Cr, {}},
      {"\r\n\r\n", "\n\n", LineEnds::CrLf, {}},
      {"a\r\nb\nc\r\n", "a\nb\nc\n", LineEnds::CrLf, {{1, LineEnds::Lf}}},  // the most frequent wins
      {"a\r\nb\n", "a\nb\n", LineEnds::Lf, {{0, LineEnds::CrLf}}},          // a tie keeps LF
      {"a\r\r\nb", "a\n\nb", LineEnds::CrLf, {{0, LineEnds::Cr}}},  // CR LF wins a tie with CR
      {"a\r\nb\r\nc\nd\r", "a\nb\nc\nd\n", LineEnds::CrLf, {{2, LineEnds::Lf}, {3, LineEnds::Cr}}},
      {"\n\r\n\r", "\n\n\n", LineEnds::Lf, {{1, LineEnds::CrLf}, {2, LineEnds::Cr}}},
      {"\xef\xbb\xbfx\r\n", "\xef\xbb\xbfx\n", LineEnds::CrLf, {}},
  };
  for (const auto& c : cases) {
    LfText lf = to_lf(c.file);
    EXPECT_EQ(lf.text, c.lf) << c.file;
    EXPECT_EQ(lf.ends.style, c.style) << c.file;
    EXPECT_EQ(lf.ends.others, c.others) << c.file;
    EXPECT_EQ(with_line_ends(lf.text, lf.ends), c.file);
  }
}

// The file after one edit of its LF text, as `follow_edits` keeps the ends.
std::string saved_after(const std::string& file, std::uint64_t start, std::uint64_t end, const std::string& insert) {
  LfText lf = to_lf(file);
  std::string after = lf.text;
  after.replace(start, end - start, insert);
  const md::ChangedRange range{start, end, start, start + insert.size()};
  return with_line_ends(after, follow_edits(lf.ends, lf.text, after, std::span(&range, 1)));
}

TEST(DocLineEnds, AnEditChangesOnlyTheEndsOfTheLinesItTouches) {
  const std::string file = "a\r\nb\r\nc\nd\r";  // LF text "a\nb\nc\nd\n"
  const struct {
    const char* what;
    std::uint64_t start, end;
    std::string insert, saved;
  } cases[] = {
      {"typing in a line", 4, 4, "x", "a\r\nb\r\nxc\nd\r"},
      {"a new line takes the end of the one it was typed from", 5, 5, "\n", "a\r\nb\r\nc\n\nd\r"},
      {"... in a CR line", 7, 7, "\nq", "a\r\nb\r\nc\nd\rq\r"},
      {"a line typed at the very end takes the most frequent end", 8, 8, "e\nf", "a\r\nb\r\nc\nd\re\r\nf"},
      {"joining two lines keeps the end of the second", 3, 4, "", "a\r\nbc\nd\r"},
      {"deleting a whole line", 2, 4, "", "a\r\nc\nd\r"},
      {"replacing across lines", 1, 6, "1\n2\n3", "a1\r\n2\r\n3d\r"},
      {"pasting lines into the LF line", 4, 4, "p\nq\n", "a\r\nb\r\np\nq\nc\nd\r"},
      {"replacing everything", 0, 8, "z\n", "z\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(saved_after(file, c.start, c.end, c.insert), c.saved) << c.what;
}

// Random mixed files and batches against a plain model: a list of every
// line's end, cut and spliced as each edit runs.
TEST(DocLineEnds, RandomMixedFilesAndBatchesKeepEveryUntouchedEnd) {
  std::mt19937_64 rng(0x11e5);
  const auto below = [&](std::uint64_t n) { return n == 0 ? 0 : rng() % n; };
  const std::string_view end_bytes[] = {"\n", "\r\n", "\r"};
  for (int round = 0; round < 3000; ++round) {
    std::string file;
    std::vector<LineEnds> model;
    const std::uint64_t lines = below(12);
    const std::uint64_t lean = below(3);  // most lines take one end, the rest any
    for (std::uint64_t i = 0; i < lines; ++i) {
      file += std::string(below(3), 'a' + static_cast<char>(i % 26));
      const std::uint64_t k = below(4) == 0 ? below(3) : lean;
      file += end_bytes[k];
    }
    if (below(2)) file += "tail";
    // A CR before an empty line's LF reads as one CR LF: the model reads the file the same way.
    for (std::size_t i = 0; i < file.size(); ++i) {
      if (file[i] == '\n') model.push_back(LineEnds::Lf);
      else if (file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n') model.push_back(LineEnds::CrLf), ++i;
      else if (file[i] == '\r') model.push_back(LineEnds::Cr);
    }
    LfText lf = to_lf(file);
    ASSERT_EQ(with_line_ends(lf.text, lf.ends), file);

    std::string text = lf.text;
    LineEndMap ends = lf.ends;
    for (int batch = 0; batch < 4; ++batch) {
      // Disjoint edits; the ranges of the batch come ascending.
      std::vector<std::uint64_t> cuts;
      for (std::uint64_t i = 0, n = 1 + below(3); i < 2 * n; ++i) cuts.push_back(below(text.size() + 1));
      std::sort(cuts.begin(), cuts.end());
      std::vector<std::string> inserts;
      for (std::size_t i = 0; i < cuts.size() / 2; ++i) {
        std::string insert;
        for (std::uint64_t j = 0, n = below(4); j < n; ++j) insert += below(3) == 0 ? '\n' : 'x';
        inserts.push_back(insert);
      }
      std::string after = text;
      std::string batch_text = ::testing::PrintToString(text) + ":";
      std::vector<md::ChangedRange> ranges(inserts.size());
      for (std::size_t i = inserts.size(); i-- > 0;) {  // top edit first, as batches are applied
        const std::uint64_t s = cuts[2 * i], e = cuts[2 * i + 1];
        const std::uint64_t line = std::count(text.begin(), text.begin() + s, '\n');
        const std::uint64_t removed = std::count(text.begin() + s, text.begin() + e, '\n');
        const LineEnds typed = line < model.size() ? model[line] : ends.style;
        model.erase(model.begin() + line, model.begin() + line + removed);
        model.insert(model.begin() + line, std::count(inserts[i].begin(), inserts[i].end(), '\n'), typed);
        after.replace(s, e - s, inserts[i]);
        batch_text += " [" + std::to_string(s) + "," + std::to_string(e) + ") " + ::testing::PrintToString(inserts[i]);
        ranges[i] = {s, e, 0, 0};
      }
      std::int64_t shift = 0;
      for (std::size_t i = 0; i < ranges.size(); ++i) {
        ranges[i].new_start = ranges[i].old_start + shift;
        ranges[i].new_end = ranges[i].new_start + inserts[i].size();
        shift += static_cast<std::int64_t>(inserts[i].size()) - static_cast<std::int64_t>(ranges[i].old_end - ranges[i].old_start);
      }
      ends = follow_edits(ends, text, after, ranges);
      text = after;

      std::string want;
      std::size_t line = 0;
      for (char c : text) {
        if (c != '\n') want += c;
        else want += end_bytes[static_cast<int>(model[line++])];
      }
      ASSERT_EQ(with_line_ends(text, ends), want) << "file " << ::testing::PrintToString(file) << " batch " << batch << " " << batch_text;
    }
  }
}

}  // namespace
}  // namespace quillnest::documents
