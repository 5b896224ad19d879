// The benchmark's corpus: real source files that Debian's packages installed
// on this machine (as dpkg lists them), found at run time and grouped by the
// grammar their file name picks, the way a fenced code block's language does.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "syntax_set.hpp"

namespace quillnest::bench {

struct CorpusFile {
  std::string path;
  std::string package;
  std::vector<std::string> lines;  // without their line feeds
  std::size_t bytes = 0;
};

struct LanguageCorpus {
  std::string language;  // the grammar's name
  std::vector<CorpusFile> files;
  std::size_t bytes = 0;
  std::size_t lines = 0;
};

struct CorpusOptions {
  std::vector<std::string> roots;  // folders the files must lie in
  std::size_t bytes_per_language = 0;
  std::size_t max_file_bytes = 0;
  std::size_t max_line_bytes = 0;    // files with a longer line are left out
  std::vector<std::string> only;     // grammar names; empty for all
};

// Only packages maintained in Debian count (a maintainer address under
// debian.org or debian.net), not those of other vendors' repositories.
// Files are taken in an order fixed by a hash of their path (spread over
// packages, the same on every run of one machine) until a language has its
// bytes; unreadable, empty, non-UTF-8 and binary files are skipped.
std::vector<LanguageCorpus> find_corpus(const render::SyntaxSet& syntaxes, const CorpusOptions& options);

// The packages that gave a language most of its files, with their counts.
std::string main_packages(const LanguageCorpus& corpus, std::size_t how_many);

}  // namespace quillnest::bench
