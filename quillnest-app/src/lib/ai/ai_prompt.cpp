#include "ai/ai_prompt.hpp"

#include "text/utf8.hpp"
#include "vault/white_space.hpp"

namespace quillnest::ai {

namespace {

struct ActionText {
  std::string_view id;
  AiAction action;
  std::string_view instruction;  // for the topic actions, what follows the topic
  bool topic = false;
};

constexpr ActionText kActions[] = {
    {"polish", AiAction::Polish, "请润色下面这段选中文字，使其更通顺、得体，保留原意与文风。"},
    {"continue", AiAction::Continue, "请顺着下面这段选中文字的语境，续写一段连贯、自然的内容。"},
    {"summarize", AiAction::Summarize, "请提炼下面这段选中文字的要点，用简洁的条目呈现。"},
    {"translate", AiAction::Translate, "请把下面这段选中文字翻译成英文，保留 markdown 语义。"},
    {"outline", AiAction::Outline, "」生成一份大纲与方向，用 markdown 标题结构。", true},
    {"brainstorm", AiAction::Brainstorm, "」发散思路，给出多个切入角度与小标题。", true},
};

constexpr std::string_view kConstraint =
    "约束：只输出处理后的片段本身，不要任何解释、前缀或 ``` 代码块包裹；严格保留原 Markdown 语法（标题/列表/强调/代码等）。";

const ActionText& text_of(AiAction action) {
  for (const ActionText& a : kActions)
    if (a.action == action) return a;
  return kActions[0];
}

}  // namespace

std::optional<AiAction> parse_action(std::string_view id) {
  for (const ActionText& a : kActions)
    if (a.id == id) return a.action;
  return std::nullopt;
}

std::string cut_context(std::string_view context) {
  if (text::count_code_points(context) <= kContextLimit) return std::string(context);
  return std::string(text::first_code_points(context, kContextLimit)) + "…（已截断，仅取上下文摘要）";
}

const std::string& system_prompt() {
  static const std::string* text = new std::string(
      "你是 quillnest 的 AI 编辑助手，一个克制、尊重原文的协作者。\n"
      "硬规则：\n"
      "1. 只改用户选中的片段，绝不触碰未选中的部分，绝不重写整篇。\n"
      "2. 保持原文的文风、语气与 markdown 语义（标题/列表/强调等原样保留）。\n"
      "3. 中文使用中文标点；输出长度与选区成比例，不要大幅膨胀（超过 3 倍视为失控）。\n"
      "4. 不要使用代码块 ``` 包裹你的结果，直接返回可替换选区的纯文本 / markdown。\n"
      "5. 不要复述整段原文作为开场，直接给改动后的内容。");
  return *text;
}

AiPrompt build_ai_prompt(const AiRequest& request) {
  const ActionText& action = text_of(request.action);
  std::string user;
  if (action.topic) {
    const std::string topic = request.custom.empty() ? "这个主题" : request.custom;
    user = "请围绕主题「" + topic + std::string(action.instruction);
    user += "\n\n主题 / 场景：";
    user += request.custom.empty() ? "（未填写，请自行发挥）" : request.custom;
    user += "\n";
    user += kConstraint;
  } else {
    user = std::string(action.instruction) + "\n" + std::string(kConstraint) + "\n\n";
    const std::string cut = cut_context(request.context);
    std::string_view context = vault::trim_white_space(cut);
    if (!context.empty()) {
      user += "上下文（仅供参考，请勿改写，只参考其风格与背景）：\n";
      user += context;
      user += "\n\n";
    }
    user += "选中内容：\n" + request.selection;
  }
  return {system_prompt(), user};
}

}  // namespace quillnest::ai
