#include "agent/transcript.hpp"

#include "agent/log_json.hpp"
#include "agent/transcript_text.hpp"
#include "json/json.hpp"
#include "vault/white_space.hpp"

namespace quillnest::agent {

namespace {

constexpr std::string_view kDefaultTool = "工具";
// Lines whose arrays and objects nest 128 levels deep or more are unreadable.
constexpr int kMaxLineDepth = 127;
constexpr std::string_view kImageAttachment = "> 📎 图片附件";

std::string_view tool_name(const json::Value* call) {
  const std::string* name = string_member(call, "name");
  return name ? std::string_view(*name) : kDefaultTool;
}

std::string_view role_heading(const std::string* role) {
  if (!role) return {};
  if (*role == "user") return kUserHeading;
  if (*role == "assistant") return kAssistantHeading;
  return {};
}

class TranscriptReader {
 public:
  TranscriptReader(NoteBuilder& note, TranscriptSummary& summary) : note_(note), summary_(summary) {}

  void claude_record(const json::Value& record) {
    const std::string* type = string_member(&record, "type");
    if (!type) return;
    if (*type == "ai-title") {
      if (const std::string* title = string_member(&record, "aiTitle")) {
        std::string_view t = vault::trim_white_space(*title);
        if (!t.empty()) summary_.title = t;
      }
      return;
    }
    std::string_view heading = role_heading(type);
    if (heading.empty()) return;
    const json::Value* content = member(member(&record, "message"), "content");
    if (!content) return;
    if (const std::string* s = content->as_string()) {
      note_.text(heading, *s);
      ++summary_.messages;
      return;
    }
    const json::Array* parts = content->as_array();
    if (!parts) return;
    bool added = false;
    for (const json::Value& part : *parts) {
      if (auto text = content_part_text(part)) {
        note_.text(heading, *text);
        added = true;
        continue;
      }
      const std::string* kind = string_member(&part, "type");
      if (!kind) continue;
      if (*kind == "tool_use") {
        std::string_view tool = tool_name(&part);
        note_.tool_call(tool, tool_input_summary(tool, member(&part, "input")));
      } else if (*kind == "tool_result") {
        if (auto result = tool_result_text(member(&part, "content"))) note_.tool_result(*result);
      } else if (*kind == "image") {
        note_.text(heading, kImageAttachment);
      }
    }
    if (added) ++summary_.messages;
  }

  void openclaw_record(const json::Value& record) {
    const std::string* type = string_member(&record, "type");
    if (!type || *type != "message") return;
    const json::Value* message = member(&record, "message");
    const std::string* role = string_member(message, "role");
    if (!role) return;
    if (*role == "toolResult") {
      if (auto result = tool_result_text(member(message, "content"))) note_.tool_result(*result);
      return;
    }
    std::string_view heading = role_heading(role);
    const json::Value* content = member(message, "content");
    const json::Array* parts = content ? content->as_array() : nullptr;
    if (heading.empty() || !parts) return;
    bool added = false;
    for (const json::Value& part : *parts) {
      if (auto text = content_part_text(part)) {
        note_.text(heading, *text);
        added = true;
      } else if (const std::string* kind = string_member(&part, "type"); kind && *kind == "toolCall") {
        std::string_view tool = tool_name(&part);
        note_.tool_call(tool, tool_input_summary(tool, member(&part, "arguments")));
      }
    }
    if (added) ++summary_.messages;
  }

  void codex_record(const json::Value& record) {
    const std::string* type = string_member(&record, "type");
    if (!type || *type != "response_item") return;
    const json::Value* payload = member(&record, "payload");
    const std::string* kind = string_member(payload, "type");
    if (!kind) return;
    if (*kind == "message") {
      std::string_view heading = role_heading(string_member(payload, "role"));
      const json::Value* content = member(payload, "content");
      const json::Array* parts = content ? content->as_array() : nullptr;
      if (heading.empty() || !parts) return;
      bool added = false;
      for (const json::Value& part : *parts) {
        if (const std::string* text = string_member(&part, "text")) {
          note_.text(heading, *text);
          added = true;
        }
      }
      if (added) ++summary_.messages;
    } else if (*kind == "function_call") {
      json::Value input;
      bool parsed = false;
      if (const std::string* arguments = string_member(payload, "arguments")) {
        try {
          input = json::parse(*arguments);
          parsed = true;
        } catch (const json::ParseError&) {
        }
      }
      std::string_view tool = tool_name(payload);
      note_.tool_call(tool, tool_input_summary(tool, parsed ? &input : nullptr));
    } else if (*kind == "function_call_output") {
      if (const std::string* output = string_member(payload, "output"))
        note_.tool_result(truncate_chars(*output, kToolResultLimit));
    }
  }

 private:
  NoteBuilder& note_;
  TranscriptSummary& summary_;
};

}  // namespace

TranscriptFormat transcript_format(std::string_view source_key) {
  if (source_key == "claude" || source_key == "qoder") return TranscriptFormat::Claude;
  if (source_key == "openclaw") return TranscriptFormat::OpenClaw;
  return TranscriptFormat::Codex;
}

TranscriptSummary read_transcript(std::string_view log, TranscriptFormat format, NoteBuilder& note) {
  TranscriptSummary summary;
  TranscriptReader reader(note, summary);
  std::size_t at = 0;
  while (at < log.size()) {
    std::size_t end = log.find('\n', at);
    if (end == std::string_view::npos) end = log.size();
    std::string_view line = log.substr(at, end - at);
    at = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    json::Value record;
    try {
      record = json::parse(line, kMaxLineDepth);
    } catch (const json::ParseError&) {
      continue;
    }
    if (!record.is_object()) continue;
    switch (format) {
      case TranscriptFormat::Claude: reader.claude_record(record); break;
      case TranscriptFormat::OpenClaw: reader.openclaw_record(record); break;
      case TranscriptFormat::Codex: reader.codex_record(record); break;
    }
  }
  return summary;
}

}  // namespace quillnest::agent
