// Dropped documents become notes in the workspace root; a PDF that cannot
// be converted is kept in "attachments" instead. Runs on the import worker.
#pragma once

#include <string>
#include <string_view>

#include "import/import_job.hpp"
#include "ipc/host.hpp"

namespace quillnest::import {

inline constexpr std::uint64_t kDocumentSizeLimit = 64ull << 20;

// Converts every path in job order and ends with one quillnest://import-done.
void run_documents_job(ipc::Host& host, const ImportJob& job);

// The steps of one document; each answers a path or throws VaultError.
std::string convert_html_file(const std::string& path);
std::string convert_document_file(const std::string& path);
// The new note in the workspace root, named after the source's stem.
std::string write_converted_note(const std::string& source, std::string_view markdown);
// The entry for `archived`: the PDF's path relative to the root.
std::string archive_pdf(const std::string& path);

// The whole of a regular file (never a FIFO or a device, which could block
// the worker). Throws VaultError `Adopt` with `prefix` and the I/O error.
std::string read_dropped_file(const std::string& path, std::string_view prefix);

}  // namespace quillnest::import
