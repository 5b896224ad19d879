// What the AI assist asks of a model: the six actions and their prompts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillnest::ai {

enum class AiAction { Polish, Continue, Summarize, Translate, Outline, Brainstorm };

// The action with this id ("polish", "continue", ...), or none.
std::optional<AiAction> parse_action(std::string_view id);

struct AiRequest {
  AiAction action = AiAction::Polish;
  std::string selection;
  std::string context;
  std::string custom;  // the topic of outline and brainstorm
};

struct AiPrompt {
  std::string system;
  std::string user;
};

inline constexpr std::size_t kContextLimit = 2000;  // code points

// The context as it is sent: at most 2000 code points, a cut one marked so.
std::string cut_context(std::string_view context);

// The editor's rules, shared by every request.
const std::string& system_prompt();

AiPrompt build_ai_prompt(const AiRequest& request);

}  // namespace quillnest::ai
