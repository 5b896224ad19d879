// What a drop hands the import worker, and what a documents job reports.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ipc/host.hpp"

namespace quillnest::import {

inline constexpr std::string_view kDropOpenEvent = "quillnest://drop-open";
inline constexpr std::string_view kDropImageEvent = "quillnest://drop-image";
inline constexpr std::string_view kImportBeginEvent = "quillnest://import-begin";
inline constexpr std::string_view kImportDoneEvent = "quillnest://import-done";

enum class ImportKind { Images, Documents };

// One item of the import queue: dropped paths of one kind, as the drop
// delivered them, in drop order, without duplicates, never empty.
struct ImportJob {
  ImportKind kind;
  std::vector<std::string> paths;
};

// The outcome of one documents job.
struct ImportDone {
  std::vector<std::string> opened;    // notes written, full paths
  std::vector<std::string> archived;  // PDFs kept in attachments, relative to the root
  std::vector<std::string> failed;    // "「{name}」：{message}"
};

// {"opened":[...],"archived":[...],"failed":[...]}, always all three keys.
std::string import_done_json(const ImportDone& done);
// A JSON array of texts.
std::string string_array_json(const std::vector<std::string>& texts);

// quillnest://import-done with the record.
void emit_import_done(ipc::Host& host, const ImportDone& done);

// A document's name as the events show it: its last name as text, or the
// whole path when it has none.
std::string document_name(std::string_view path);

// "「{name}」：{message}".
std::string failed_entry(std::string_view name, std::string_view message);

}  // namespace quillnest::import
