#include "convert/pictures.hpp"

#include "convert/convert_error.hpp"
#include "convert/markdown/markdown_text.hpp"
#include "text/ascii.hpp"

namespace quillnest::convert {

namespace {

// A picture's mark: its number between two NUL characters. No document
// text reaches the Markdown with a NUL: XML cannot hold one, and the HTML
// parser replaces it.
constexpr char kMark = '\0';

std::string escaped_alt(std::string_view alt) {
  std::string out;
  append_escaped(out, one_line(alt), false);
  return out;
}

}  // namespace

std::string picture_extension(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG")) return "png";
  if (bytes.starts_with("\xFF\xD8\xFF")) return "jpg";
  if (bytes.starts_with("GIF8")) return "gif";
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return "webp";
  if (text::lower_ascii(bytes.substr(0, 1024)).find("<svg") != std::string::npos) return "svg";
  return {};
}

std::string Pictures::add(std::string bytes, std::string_view alt) {
  std::string extension = picture_extension(bytes);
  if (extension.empty() || bytes.size() > kMaxPictureBytes) return left_out(alt);
  std::string mark = std::string(1, kMark) + std::to_string(list_.size()) + kMark;
  list_.push_back({std::move(bytes), std::move(extension), escaped_alt(alt)});
  return mark;
}

std::string Pictures::add_part(ZipArchive& zip, std::string_view part, std::string_view alt) {
  if (part.empty() || !zip.contains(part)) return left_out(alt);
  std::string bytes;
  try {
    ZipEntryStream entry = zip.open(part);
    if (entry.declared_size() > kMaxPictureBytes) return left_out(alt);
    char buffer[1 << 16];
    while (size_t n = entry.read(buffer, sizeof buffer)) {
      bytes.append(buffer, n);
      if (bytes.size() > kMaxPictureBytes) return left_out(alt);
    }
  } catch (const ConvertError& e) {
    // A damaged picture costs the picture, not the document.
    if (e.kind() != ConvertErrorKind::Malformed) throw;
    return left_out(alt);
  }
  return add(std::move(bytes), alt);
}

std::string Pictures::left_out(std::string_view alt) {
  ++left_out_;
  return escaped_alt(alt);
}

namespace {

std::string with_pictures(const Conversion& conversion, const std::vector<std::string>& targets, bool tell) {
  const std::string& md = conversion.markdown;
  std::string out;
  out.reserve(md.size());
  std::uint32_t left_out = conversion.left_out;
  size_t i = 0;
  while (i < md.size()) {
    size_t mark = md.find(kMark, i);
    size_t end = mark == std::string::npos ? std::string::npos : md.find(kMark, mark + 1);
    if (end == std::string::npos) {
      out.append(md, i);
      break;
    }
    out.append(md, i, mark - i);
    size_t n = std::stoul(md.substr(mark + 1, end - mark - 1));
    const Picture& picture = conversion.pictures.at(n);
    if (n < targets.size() && !targets[n].empty()) {
      out += "![" + picture.alt + "](" + link_destination(targets[n]) + ")";
    } else {
      out += picture.alt;
      ++left_out;
    }
    i = end + 1;
  }
  if (tell && left_out > 0) {
    while (!out.empty() && out.back() == '\n') out.pop_back();
    if (!out.empty()) out += "\n\n";
    out += "（" + std::to_string(left_out) + " 张图片未能保存）\n";
  }
  return out;
}

}  // namespace

std::string place_pictures(const Conversion& conversion, const std::vector<std::string>& targets) {
  return with_pictures(conversion, targets, true);
}

std::string pictures_as_text(const Conversion& conversion) { return with_pictures(conversion, {}, false); }

}  // namespace quillnest::convert
