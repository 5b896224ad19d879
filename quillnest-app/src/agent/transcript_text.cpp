#include "agent/transcript_text.hpp"

#include <algorithm>
#include <initializer_list>

#include "agent/log_json.hpp"
#include "text/utf8.hpp"
#include "vault/white_space.hpp"

namespace quillnest::agent {

namespace {

constexpr std::string_view kCutMarker = "…（截断）";
constexpr std::size_t kTitleChars = 30;

// The byte length of the first `limit` characters of `text`.
std::size_t prefix_bytes(std::string_view text, std::size_t limit) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < limit && at < text.size(); ++n)
    at += std::max<std::size_t>(1, text::utf8_sequence_length(text, at));
  return std::min(at, text.size());
}

bool refused_in_file_names(char c) {
  auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F || std::string_view(R"("*/:<>?\|)").find(c) != std::string_view::npos;
}

// The first string value of an object by ascending key, a doubled key
// counting with its last value.
const std::string* first_string_by_key(const json::Object& input) {
  const std::string* best_key = nullptr;
  const std::string* best = nullptr;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto& [key, value] = input[i];
    bool superseded = std::any_of(input.begin() + static_cast<std::ptrdiff_t>(i) + 1, input.end(),
                                  [&](const json::Member& later) { return later.first == key; });
    if (superseded || !value.is_string() || (best_key && *best_key <= key)) continue;
    best_key = &key;
    best = value.as_string();
  }
  return best;
}

const std::string* first_string_of(const json::Value& input, std::initializer_list<std::string_view> keys) {
  for (std::string_view key : keys)
    if (const std::string* s = string_member(&input, key)) return s;
  return nullptr;
}

const std::string* summary_value(std::string_view tool, const json::Value& input) {
  static constexpr std::string_view kFileTools[] = {"LS",   "Edit",  "Read",      "Glob",
                                                    "Grep", "Write", "MultiEdit", "NotebookEdit"};
  if (tool == "Bash") return string_member(&input, "command");
  if (std::find(std::begin(kFileTools), std::end(kFileTools), tool) != std::end(kFileTools))
    return first_string_of(input, {"file_path", "pattern", "path"});
  if (tool == "AskUserQuestion") {
    const json::Value* questions = member(&input, "questions");
    const json::Array* list = questions ? questions->as_array() : nullptr;
    if (list && !list->empty()) return string_member(&list->front(), "question");
  }
  return nullptr;
}

}  // namespace

std::string truncate_chars(std::string_view text, std::size_t limit) {
  text = vault::trim_white_space(text);
  std::size_t cut = prefix_bytes(text, limit);
  std::string out(text.substr(0, cut));
  if (cut < text.size()) out += kCutMarker;
  return out;
}

std::string note_file_title(std::string_view title) {
  std::string cut(title.substr(0, prefix_bytes(title, kTitleChars)));
  std::replace_if(cut.begin(), cut.end(), refused_in_file_names, '-');
  std::string_view t = cut;
  while (!t.empty() && t.front() == '.') t.remove_prefix(1);
  while (!t.empty() && t.back() == '.') t.remove_suffix(1);
  t = vault::trim_white_space(t);
  return t.empty() ? std::string("对话") : std::string(t);
}

std::optional<std::string_view> content_part_text(const json::Value& part) {
  if (const std::string* s = part.as_string()) return *s;
  const std::string* type = string_member(&part, "type");
  if (!type || *type != "text") return std::nullopt;
  if (const std::string* text = string_member(&part, "text")) return *text;
  return std::nullopt;
}

std::optional<std::string> tool_result_text(const json::Value* content) {
  if (!content) return std::nullopt;
  std::string joined;
  if (const std::string* s = content->as_string()) {
    joined = *s;
  } else if (const json::Array* parts = content->as_array()) {
    for (const json::Value& part : *parts) {
      const std::string* type = string_member(&part, "type");
      const std::string* text = string_member(&part, "text");
      if (type && *type == "text" && text) joined.append(*text).push_back('\n');
    }
  }
  if (vault::trim_white_space(joined).empty()) return std::nullopt;
  return truncate_chars(joined, kToolResultLimit);
}

std::string tool_input_summary(std::string_view tool, const json::Value* input) {
  const json::Object* fields = input ? input->as_object() : nullptr;
  if (!fields) return {};
  const std::string* value = summary_value(tool, *input);
  if (!value) value = first_string_by_key(*fields);
  return value ? truncate_chars(*value, kToolSummaryLimit) : std::string();
}

}  // namespace quillnest::agent
