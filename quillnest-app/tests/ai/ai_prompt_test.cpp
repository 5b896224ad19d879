// The pure parts of the AI path: prompts, endpoints, request bodies, and the
// reading of a streamed answer however it is split.
#include <gtest/gtest.h>

#include "ai/ai_prompt.hpp"
#include "ai/ai_provider.hpp"
#include "ai/sse_reader.hpp"
#include "ipc/request.hpp"

namespace quillnest::ai {
namespace {

const std::string kConstraint =
    "约束：只输出处理后的片段本身，不要任何解释、前缀或 ``` 代码块包裹；严格保留原 Markdown 语法（标题/列表/强调/代码等）。";

TEST(AiPrompt, SystemTextAndEveryActionsUserMessage) {
  EXPECT_EQ(system_prompt(),
            "你是 quillnest 的 AI 编辑助手，一个克制、尊重原文的协作者。\n硬规则：\n"
            "1. 只改用户选中的片段，绝不触碰未选中的部分，绝不重写整篇。\n"
            "2. 保持原文的文风、语气与 markdown 语义（标题/列表/强调等原样保留）。\n"
            "3. 中文使用中文标点；输出长度与选区成比例，不要大幅膨胀（超过 3 倍视为失控）。\n"
            "4. 不要使用代码块 ``` 包裹你的结果，直接返回可替换选区的纯文本 / markdown。\n"
            "5. 不要复述整段原文作为开场，直接给改动后的内容。");
  struct Case {
    AiRequest request;
    std::string user;
  };
  const Case cases[] = {
      {{AiAction::Polish, "原文", "", ""},
       "请润色下面这段选中文字，使其更通顺、得体，保留原意与文风。\n" + kConstraint + "\n\n选中内容：\n原文"},
      {{AiAction::Continue, "原文", "  \n", ""},
       "请顺着下面这段选中文字的语境，续写一段连贯、自然的内容。\n" + kConstraint + "\n\n选中内容：\n原文"},
      {{AiAction::Summarize, "原文", "  背景  ", ""},
       "请提炼下面这段选中文字的要点，用简洁的条目呈现。\n" + kConstraint +
           "\n\n上下文（仅供参考，请勿改写，只参考其风格与背景）：\n背景\n\n选中内容：\n原文"},
      {{AiAction::Translate, "原文", "", "ignored"},
       "请把下面这段选中文字翻译成英文，保留 markdown 语义。\n" + kConstraint + "\n\n选中内容：\n原文"},
      {{AiAction::Outline, "", "", "发布会"},
       "请围绕主题「发布会」生成一份大纲与方向，用 markdown 标题结构。\n\n主题 / 场景：发布会\n" + kConstraint},
      {{AiAction::Brainstorm, "x", "", ""},
       "请围绕主题「这个主题」发散思路，给出多个切入角度与小标题。\n\n主题 / 场景：（未填写，请自行发挥）\n" + kConstraint},
  };
  for (const Case& c : cases) {
    AiPrompt p = build_ai_prompt(c.request);
    EXPECT_EQ(p.system, system_prompt());
    EXPECT_EQ(p.user, c.user);
  }
  EXPECT_EQ(parse_action("brainstorm"), AiAction::Brainstorm);
  EXPECT_EQ(parse_action("Polish"), std::nullopt);
}

TEST(AiPrompt, ContextIsCutAtTwoThousandCodePoints) {
  std::string exact;
  for (int i = 0; i < 2000; ++i) exact += "字";
  EXPECT_EQ(cut_context(exact), exact);
  EXPECT_EQ(cut_context(exact + "多"), exact + "…（已截断，仅取上下文摘要）");
  EXPECT_EQ(cut_context(""), "");
}

ProviderSettings settings(std::string provider, std::string base = "", std::string key = "sk-1") {
  return ProviderSettings{std::move(provider), std::move(key), "m", std::move(base)};
}

TEST(AiProvider, EndpointsPerProvider) {
  const std::pair<ProviderSettings, std::string> cases[] = {
      {settings("anthropic"), "https://api.anthropic.com/v1/messages"},
      {settings("openai"), "https://api.openai.com/v1/chat/completions"},
      {settings("openrouter"), "https://openrouter.ai/api/v1/chat/completions"},
      {settings("openai_compat", "https://api.example.com/v1"), "https://api.example.com/v1/v1/chat/completions"},
      {settings("openai_compat", "https://api.example.com/v1/chat/completions/"),
       "https://api.example.com/v1/chat/completions"},
      {settings("openai_compat", "https://api.example.com/x/CHAT/Completions"),
       "https://api.example.com/x/CHAT/Completions"},
      {settings("openai_compat", "https://api.example.com///"), "https://api.example.com/v1/chat/completions"},
      {settings("local", "http://127.0.0.1:11434/"), "http://127.0.0.1:11434/v1/chat/completions"},
      {settings("local", "http://127.0.0.1:11434//"), "http://127.0.0.1:11434//v1/chat/completions"},
  };
  for (const auto& [s, url] : cases) EXPECT_EQ(provider_endpoint(s), url);
  EXPECT_THROW(provider_endpoint(settings("gemini")), ipc::CommandError);

  byok::ByokConfig cfg{"openrouter", "  sk-2 \n", "  ", " https://x ", true, true};
  ProviderSettings s = provider_settings(cfg);
  EXPECT_EQ(s.api_key, "sk-2");
  EXPECT_EQ(s.model, "openai/gpt-4o-mini");
  EXPECT_EQ(s.base_url, "https://x");
  cfg.provider = "openai_compat";
  EXPECT_EQ(provider_settings(cfg).model, "");
}

std::string refusal(const ProviderSettings& s) {
  try {
    build_provider_request(s, {"sys", "user"}, true, std::nullopt);
  } catch (const ipc::CommandError& e) {
    return e.what();
  }
  return "";
}

TEST(AiProvider, TheKeyNeverTravelsInClearToAnotherHost) {
  EXPECT_EQ(refusal(settings("openai_compat", "http://api.example.com")),
            "API Key 不会经未加密的 http:// 发往本机以外的地址，请改用 https://（http://api.example.com/v1/chat/completions）");
  // A name that only looks like a loopback address is another host.
  EXPECT_NE(refusal(settings("openai_compat", "http://127.0.0.1.example.com")), "");
  for (const char* local : {"http://127.0.0.1:8080", "http://localhost:1", "http://[::1]:2", "http://127.8.9.10"})
    EXPECT_EQ(refusal(settings("openai_compat", local)), "") << local;
  // Without a key there is nothing to protect.
  EXPECT_EQ(refusal(settings("openai_compat", "http://api.example.com", "")), "");
  // The local provider never sends the stored key, wherever its server is.
  ProviderRequest lan = build_provider_request(settings("local", "http://192.0.2.7:11434"), {"s", "u"}, true, std::nullopt);
  EXPECT_EQ(lan.headers[1], "authorization: Bearer local");

  EXPECT_EQ(refusal(settings("openai_compat", "")), "请先填写 API 端点");
  EXPECT_EQ(refusal(settings("openai_compat", "api.example.com")),
            "模型地址无效（api.example.com/v1/chat/completions）：relative URL without a base");
  EXPECT_EQ(refusal(settings("openai_compat", "ftp://api.example.com")),
            "模型地址只支持 http:// 或 https://（ftp://api.example.com/v1/chat/completions）");
  EXPECT_EQ(refusal(settings("openai", "", "sk-1\r\nx-evil: 1")), "API Key 含有无效字符（换行或控制字符），请重新填写");
}

TEST(AiProvider, RequestHeadersAndBodyKeyOrder) {
  ProviderRequest a = build_provider_request(settings("anthropic"), {"S", "U"}, true, std::nullopt);
  EXPECT_EQ(a.url, "https://api.anthropic.com/v1/messages");
  EXPECT_EQ(a.headers, (std::vector<std::string>{"content-type: application/json", "x-api-key: sk-1",
                                                 "anthropic-version: 2023-06-01"}));
  EXPECT_EQ(a.body,
            R"({"model":"m","max_tokens":1500,"system":"S","messages":[{"role":"user","content":"U"}],"stream":true})");
  ProviderRequest o = build_provider_request(settings("openai"), {"S", "U"}, false, 1);
  EXPECT_EQ(o.headers,
            (std::vector<std::string>{"content-type: application/json", "authorization: Bearer sk-1"}));
  EXPECT_EQ(o.body,
            R"({"model":"m","max_tokens":1,"stream":false,"messages":[{"role":"system","content":"S"},{"role":"user","content":"U"}]})");
  ProviderRequest streaming = build_provider_request(settings("openrouter"), {"S", "U"}, true, std::nullopt);
  EXPECT_EQ(streaming.body,
            R"({"model":"m","stream":true,"messages":[{"role":"system","content":"S"},{"role":"user","content":"U"}]})");
}

std::vector<std::string> read_all(SseTokenReader& reader, const std::vector<std::string_view>& chunks) {
  std::vector<std::string> pieces;
  for (std::string_view c : chunks) reader.feed(c, [&](std::string p) { pieces.push_back(std::move(p)); });
  return pieces;
}

TEST(SseTokenReader, SplitAtEveryByteGivesTheSamePieces) {
  const std::string stream =
      ": keep-alive\r\n"
      "data: {\"choices\":[{\"delta\":{\"role\":\"assistant\"}}]}\r\n\r\n"
      "data: {\"choices\":[{\"delta\":{\"content\":\"润色\"}}]}\n\n"
      "data:{\"choices\":[{\"delta\":{\"content\":\"后 é😀\"}}]}\n"
      "data: not json\n"
      "data: {\"choices\":[]}\n"
      "event: x\n"
      "data: {\"choices\":[{\"delta\":{\"content\":\"\"}}]}\n"
      "data: {\"choices\":[{\"delta\":{\"content\":\"！\"}}]}\n"
      "data:[DONE]\n"
      "data: {\"choices\":[{\"delta\":{\"content\":\"after\"}}]}\n";
  const std::vector<std::string> expected = {"润色", "后 é😀", "！"};
  for (size_t split = 0; split <= stream.size(); ++split) {
    SseTokenReader reader(false);
    std::string_view s(stream);
    EXPECT_EQ(read_all(reader, {s.substr(0, split), s.substr(split)}), expected) << split;
    EXPECT_TRUE(reader.done());
  }
  // One byte at a time.
  SseTokenReader bytewise(false);
  std::vector<std::string_view> bytes;
  for (size_t i = 0; i < stream.size(); ++i) bytes.push_back(std::string_view(stream).substr(i, 1));
  EXPECT_EQ(read_all(bytewise, bytes), expected);
}

TEST(SseTokenReader, AnthropicEventsAndAnUnfinishedLastLine) {
  SseTokenReader reader(true);
  EXPECT_EQ(read_all(reader, {"event: message_start\ndata: {\"type\":\"message_start\"}\n",
                              "data: {\"type\":\"content_block_delta\",\"delta\":{\"text\":\"A\"}}\n",
                              "data: {\"type\":\"ping\",\"delta\":{\"text\":\"no\"}}\n",
                              "data: {\"type\":\"content_block_delta\",\"delta\":{\"text\":\"B\"}}"}),
            std::vector<std::string>{"A"});
  EXPECT_FALSE(reader.done());
  // Bytes that are not UTF-8 are replaced, never passed on raw.
  SseTokenReader lenient(false);
  EXPECT_EQ(read_all(lenient, {"data: {\"choices\":[{\"delta\":{\"content\":\"a\xff\"}}]}\n"}),
            std::vector<std::string>{"a\xEF\xBF\xBD"});
}

}  // namespace
}  // namespace quillnest::ai
