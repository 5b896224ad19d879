#include "documents/line_ends.hpp"

#include <algorithm>
#include <cstddef>

namespace quillnest::documents {

namespace {

std::string_view bytes_of(LineEnds end) {
  switch (end) {
    case LineEnds::CrLf: return "\r\n";
    case LineEnds::Cr: return "\r";
    case LineEnds::Lf: break;
  }
  return "\n";
}

std::uint64_t count_lf(std::string_view text) { return static_cast<std::uint64_t>(std::ranges::count(text, '\n')); }

}  // namespace

LineEnds LineEndMap::end_of(std::uint64_t line) const {
  const auto at = std::ranges::lower_bound(others, line, {}, &std::pair<std::uint64_t, LineEnds>::first);
  return at != others.end() && at->first == line ? at->second : style;
}

void LineEndMap::replace(std::uint64_t line, std::uint64_t removed, std::uint64_t inserted) {
  const LineEnds typed = end_of(line);
  const auto proj = &std::pair<std::uint64_t, LineEnds>::first;
  const auto first = std::ranges::lower_bound(others, line, {}, proj);
  const auto kept = std::ranges::lower_bound(first, others.end(), line + removed, {}, proj);
  for (auto it = kept; it != others.end(); ++it) it->first = it->first - removed + inserted;
  const auto at = others.erase(first, kept);
  if (typed == style || inserted == 0) return;
  std::vector<std::pair<std::uint64_t, LineEnds>> fresh;
  fresh.reserve(inserted);
  for (std::uint64_t i = 0; i < inserted; ++i) fresh.emplace_back(line + i, typed);
  others.insert(at, fresh.begin(), fresh.end());
}

LfText to_lf(std::string_view file_text) {
  LfText out{std::string(), LineEndMap{}};
  out.text.reserve(file_text.size());
  std::size_t lf = 0, crlf = 0, cr = 0;
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < file_text.size(); ++i) {
    if (file_text[i] == '\n') {
      ++lf;
    } else if (file_text[i] == '\r') {
      out.text.append(file_text.substr(run, i - run));
      out.text += '\n';
      if (i + 1 < file_text.size() && file_text[i + 1] == '\n') {
        ++crlf;
        ++i;
      } else {
        ++cr;
      }
      run = i + 1;
    }
  }
  out.text.append(file_text.substr(run));
  LineEndMap& ends = out.ends;
  if (crlf > lf && crlf >= cr) ends.style = LineEnds::CrLf;
  else if (cr > lf && cr > crlf) ends.style = LineEnds::Cr;
  const std::size_t total = lf + crlf + cr;
  if (std::max({lf, crlf, cr}) == total) return out;  // one style throughout

  std::uint64_t line = 0;
  for (std::size_t i = 0; i < file_text.size(); ++i) {
    LineEnds end;
    if (file_text[i] == '\n') {
      end = LineEnds::Lf;
    } else if (file_text[i] != '\r') {
      continue;
    } else if (i + 1 < file_text.size() && file_text[i + 1] == '\n') {
      end = LineEnds::CrLf;
      ++i;
    } else {
      end = LineEnds::Cr;
    }
    if (end != ends.style) ends.others.emplace_back(line, end);
    ++line;
  }
  return out;
}

std::string with_line_ends(std::string_view lf_text, const LineEndMap& ends) {
  if (ends.style == LineEnds::Lf && ends.others.empty()) return std::string(lf_text);
  std::string out;
  out.reserve(lf_text.size() + (ends.style == LineEnds::CrLf ? lf_text.size() / 16 : 0));
  auto other = ends.others.begin();
  std::uint64_t line = 0;
  std::size_t run = 0;
  for (std::size_t i = lf_text.find('\n'); i != std::string_view::npos; i = lf_text.find('\n', run), ++line) {
    out.append(lf_text.substr(run, i - run));
    if (other != ends.others.end() && other->first == line) {
      out.append(bytes_of(other->second));
      ++other;
    } else {
      out.append(bytes_of(ends.style));
    }
    run = i + 1;
  }
  out.append(lf_text.substr(run));
  return out;
}

LineEndMap follow_edits(const LineEndMap& ends, std::string_view before, std::string_view after,
                        std::span<const md::ChangedRange> ranges) {
  // With one style throughout, every line a batch adds takes it too.
  if (ends.others.empty()) return ends;
  std::vector<std::uint64_t> first_lines(ranges.size());
  std::uint64_t line = 0;
  std::uint64_t counted = 0;  // bytes of `before` counted into `line`
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    line += count_lf(before.substr(counted, ranges[k].old_start - counted));
    counted = ranges[k].old_start;
    first_lines[k] = line;
  }
  // From the last range back, so that the line numbers of those before it
  // still hold.
  LineEndMap next = ends;
  for (std::size_t k = ranges.size(); k-- > 0;) {
    const md::ChangedRange& r = ranges[k];
    next.replace(first_lines[k], count_lf(before.substr(r.old_start, r.old_end - r.old_start)),
                 count_lf(after.substr(r.new_start, r.new_end - r.new_start)));
  }
  return next;
}

}  // namespace quillnest::documents
