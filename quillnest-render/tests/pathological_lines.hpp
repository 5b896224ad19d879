// Lines under the line-length cap that cost a backtracking TextMate engine
// far more than their size suggests: deep nesting, long runs of a token that
// opens a rule, and long realistic lines (minified style sheets, bulk SQL).
// Shared by the work-bounds test and the highlighter benchmark.
#pragma once

#include <string>
#include <vector>

namespace quillnest::render::testing {

struct PathologicalCase {
  std::string name;
  std::string language;  // the fence's language token
  std::string code;      // the long line, then an ordinary one
};

inline std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i)
    out += piece;
  return out;
}

// Rules of a minified style sheet, numbered so that no two are alike.
inline std::string minified_css(std::size_t bytes) {
  std::string out;
  for (int i = 0; out.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    out += ".btn-" + n + ":not(:disabled):not(.disabled).active,.show>.btn-" + n +
           ".dropdown-toggle{color:#fff;background-color:#0062cc;border-color:#005cbf;"
           "box-shadow:0 0 0 .2rem rgba(38,143,255,.5)}@media (min-width:576px){.col-sm-" + n +
           "{flex:0 0 8.333333%;max-width:8.333333%}}";
  }
  out.resize(bytes);
  return out;
}

inline std::string bulk_insert(std::size_t bytes) {
  std::string out = "INSERT INTO measurements (id, station, taken_at, value, note) VALUES ";
  for (int i = 0; out.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    out += (i ? ", (" : "(") + n + ", 'station-" + n + "', '2024-01-" + std::to_string(1 + i % 28) +
           " 12:00:00', " + std::to_string(i % 97) + ".5, NULL)";
  }
  out.resize(bytes);
  return out;
}

inline std::vector<PathologicalCase> pathological_cases() {
  return {
      {"c-open-parens", "c", "f" + repeated("(", 19'000) + "\nint x = 1;\n"},
      {"cpp-nested-templates", "cpp", repeated("a<", 9'000) + "\nint x = 1;\n"},
      {"python-open-parens", "python", "x = " + repeated("(", 19'000) + "\nx = 1\n"},
      {"ruby-interpolations", "ruby", repeated("\"#{", 6'000) + "\nx = 1\n"},
      {"sql-empty-strings", "sql", "SELECT " + repeated("''", 9'500) + "\nSELECT 1;\n"},
      {"css-nested-not", "css", repeated(":not(", 3'600) + "\na { color: red }\n"},
      {"css-minified", "css", minified_css(19'999) + "\na { color: red }\n"},
      {"sql-bulk-insert", "sql", bulk_insert(19'999) + "\nSELECT 1;\n"},
      {"js-open-braces", "javascript", "x = " + repeated("{a:", 6'000) + "\nvar y = 1;\n"},
      {"markdown-brackets", "markdown", repeated("[a](", 4'900) + "\n# Title\n"},
      {"html-attributes", "html", "<div " + repeated("a=\"<b c='", 2'000) + "\n<p>x</p>\n"},
      {"shell-substitutions", "shellscript", "echo " + repeated("$(\"", 6'000) + "\necho ok\n"},
  };
}

}  // namespace quillnest::render::testing
