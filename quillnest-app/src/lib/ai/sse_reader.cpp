#include "ai/sse_reader.hpp"

#include "json/json.hpp"
#include "text/utf8.hpp"
#include "vault/white_space.hpp"

namespace quillnest::ai {

namespace {

const std::string* string_member(const json::Value* v, std::string_view key) {
  const json::Value* member = v ? v->find(key) : nullptr;
  return member ? member->as_string() : nullptr;
}

}  // namespace

void SseTokenReader::feed(std::string_view bytes, const std::function<void(std::string)>& on_piece) {
  // A line feed byte never occurs inside a UTF-8 sequence: complete lines are
  // complete text.
  size_t from = 0;
  while (!done_) {
    size_t end = bytes.find('\n', from);
    if (end == std::string_view::npos) {
      pending_.append(bytes.substr(from));
      return;
    }
    if (pending_.empty()) {
      line(bytes.substr(from, end - from), on_piece);
    } else {
      pending_.append(bytes.substr(from, end - from));
      std::string whole = std::move(pending_);
      pending_.clear();
      line(whole, on_piece);
    }
    from = end + 1;
  }
}

void SseTokenReader::line(std::string_view raw, const std::function<void(std::string)>& on_piece) {
  const std::string text = text::to_valid_utf8(raw);
  std::string_view l = vault::trim_white_space(text);
  if (!l.starts_with("data:")) return;
  std::string_view data = vault::trim_white_space(l.substr(5));
  if (data == "[DONE]") {
    done_ = true;
    return;
  }
  json::Value event;
  try {
    event = json::parse(data);
  } catch (const json::ParseError&) {
    return;  // not JSON: skipped
  }
  const std::string* piece = nullptr;
  if (anthropic_) {
    const std::string* type = string_member(&event, "type");
    if (type && *type == "content_block_delta") piece = string_member(event.find("delta"), "text");
  } else if (const json::Value* choices = event.find("choices")) {
    const json::Array* list = choices->as_array();
    if (list && !list->empty()) piece = string_member((*list)[0].find("delta"), "content");
  }
  if (piece && !piece->empty()) on_piece(*piece);
}

}  // namespace quillnest::ai
