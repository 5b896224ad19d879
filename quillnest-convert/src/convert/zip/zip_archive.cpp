#include "convert/zip/zip_archive.hpp"

#include <zip.h>

#include <algorithm>

#include "convert/convert_error.hpp"
#include "convert/legacy/compound_file.hpp"
#include "convert/zip/zip_directory.hpp"
#include "text/ascii.hpp"

namespace quillnest::convert {

namespace {

constexpr std::string_view kArchive = "ZIP archive";

std::string error_text(zip_error_t* error) {
  std::string text = zip_error_strerror(error);
  zip_error_fini(error);
  return text;
}

// Whether libzip lists the entries of the directory that was checked, so
// that what is read is what agreed with its local headers.
bool lists(zip_t* archive, const std::vector<ZipDirectoryEntry>& entries) {
  if (zip_get_num_entries(archive, 0) != static_cast<zip_int64_t>(entries.size())) return false;
  for (size_t i = 0; i < entries.size(); ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, i, ZIP_FL_ENC_RAW, &stat) != 0 || !stat.name || stat.name != entries[i].name ||
        stat.comp_size != entries[i].compressed || stat.size != entries[i].size)
      return false;
  }
  return true;
}

}  // namespace

ZipEntryStream::ZipEntryStream(zip_file* file, std::string name, std::uint64_t declared_size, Budget& budget)
    : file_(file), name_(std::move(name)), declared_size_(declared_size), budget_(&budget) {}

ZipEntryStream::ZipEntryStream(ZipEntryStream&& other) noexcept
    : file_(other.file_), name_(std::move(other.name_)), declared_size_(other.declared_size_), budget_(other.budget_) {
  other.file_ = nullptr;
}

ZipEntryStream::~ZipEntryStream() {
  if (file_) zip_fclose(file_);
}

size_t ZipEntryStream::read(char* buffer, size_t size) {
  zip_int64_t n = zip_fread(file_, buffer, size);
  if (n < 0) throw ConvertError::malformed(name_, text::lower_ascii(zip_file_strerror(file_)));
  budget_->add_expanded(static_cast<std::uint64_t>(n));
  budget_->tick();
  return static_cast<size_t>(n);
}

ZipArchive::ZipArchive(std::string_view bytes, Budget& budget) : budget_(budget) {
  if (CompoundFile::has_signature(bytes)) {
    CompoundFile file(bytes);
    if (file.has_stream("EncryptedPackage")) throw ConvertError::encrypted();
    throw ConvertError::malformed(kArchive, "not a zip archive");
  }
  // libzip would open no bytes at all as a new, empty archive.
  if (bytes.empty()) throw ConvertError::malformed(kArchive, "not a zip archive");
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) throw ConvertError::malformed(kArchive, text::lower_ascii(error_text(&error)));
  // libzip's own check would also refuse headers that differ only in what
  // reading never uses; the directory is checked below instead.
  archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!archive_) {
    zip_source_free(source);
    throw ConvertError::malformed(kArchive, text::lower_ascii(error_text(&error)));
  }
  zip_error_fini(&error);
  zip_int64_t entries = zip_get_num_entries(archive_, 0);
  try {
    budget_.add_archive_entries(static_cast<std::uint64_t>(std::max<zip_int64_t>(entries, 0)));
    std::optional<std::vector<ZipDirectoryEntry>> directory = consistent_zip_directory(bytes);
    if (!directory || !lists(archive_, *directory)) throw ConvertError::malformed(kArchive, "zip archive inconsistent");
  } catch (...) {
    zip_discard(archive_);
    throw;
  }
}

ZipArchive::~ZipArchive() { zip_discard(archive_); }

std::optional<std::uint64_t> ZipArchive::locate(std::string_view name) const {
  std::string key(name);
  zip_int64_t index = zip_name_locate(archive_, key.c_str(), ZIP_FL_ENC_GUESS);
  if (index < 0) index = zip_name_locate(archive_, key.c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
  if (index < 0) return std::nullopt;
  return static_cast<std::uint64_t>(index);
}

bool ZipArchive::contains(std::string_view name) const { return locate(name).has_value(); }

ZipEntryStream ZipArchive::open(std::string_view name) {
  std::optional<std::uint64_t> index = locate(name);
  if (!index) throw ConvertError::missing_part(name);
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_, *index, 0, &stat) != 0)
    throw ConvertError::malformed(name, text::lower_ascii(zip_strerror(archive_)));
  if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
    throw ConvertError::encrypted();
  // A declared size past the cap fails before anything is inflated; the
  // bytes actually inflated are counted as they come, whatever was declared.
  if (stat.valid & ZIP_STAT_SIZE) budget_.check_expanded(stat.size);
  zip_file_t* file = zip_fopen_index(archive_, *index, 0);
  if (!file) throw ConvertError::malformed(name, text::lower_ascii(zip_strerror(archive_)));
  return ZipEntryStream(file, std::string(name), (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0, budget_);
}

std::string ZipArchive::read(std::string_view name) {
  ZipEntryStream stream = open(name);
  std::string out;
  char buffer[64 * 1024];
  while (size_t n = stream.read(buffer, sizeof buffer)) out.append(buffer, n);
  return out;
}

std::optional<std::string> ZipArchive::read_if_present(std::string_view name) {
  if (!contains(name)) return std::nullopt;
  return read(name);
}

}  // namespace quillnest::convert
