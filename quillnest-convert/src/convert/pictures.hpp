// The pictures of a document. The converter stays a function of the
// document's bytes: it hands back the pictures it found with the Markdown,
// and the caller stores them and links them in with place_pictures().
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/limits.hpp"
#include "convert/zip/zip_archive.hpp"

namespace quillnest::convert {

struct Picture {
  std::string bytes;
  std::string extension;  // "png", "jpg", "gif", "webp" or "svg", read from the bytes
  std::string alt;        // Markdown: the alternative text, escaped
};

// The largest picture kept, as large as an image dropped into a note may be.
constexpr std::uint64_t kMaxPictureBytes = 16ull << 20;

// The image type of a picture's bytes, as a note can show it: "png", "jpg",
// "gif", "webp", "svg"; empty for any other.
std::string picture_extension(std::string_view bytes);

// Collects the pictures of one conversion.
class Pictures {
 public:
  // The Markdown that stands for a picture where it stood: a mark that
  // place_pictures() replaces, or the alternative text alone when the
  // picture cannot be kept (a type no note shows, larger than
  // kMaxPictureBytes), which counts as left out.
  std::string add(std::string bytes, std::string_view alt);
  // The picture stored in an archive's `part`; left out when there is no
  // such part, it is damaged or too large.
  std::string add_part(ZipArchive& zip, std::string_view part, std::string_view alt);
  // A picture the document holds but the reader could not read.
  std::string left_out(std::string_view alt);

  std::vector<Picture>& list() { return list_; }
  std::uint32_t left_out_count() const { return left_out_; }

 private:
  std::vector<Picture> list_;
  std::uint32_t left_out_ = 0;
};

struct Conversion {
  // Markdown in which every picture stands as its mark.
  std::string markdown;
  std::vector<Picture> pictures;
  std::uint32_t left_out = 0;
};

// The note's text: picture i linked as "![alt](targets[i])" to where the
// caller stored it, or shown by its alternative text when it has no target
// (an empty one, or none), and at the end a line that tells how many
// pictures were left out.
std::string place_pictures(const Conversion& conversion, const std::vector<std::string>& targets);
// The Markdown with every picture shown by its alternative text, as a
// caller that stores no pictures reads it.
std::string pictures_as_text(const Conversion& conversion);

}  // namespace quillnest::convert
