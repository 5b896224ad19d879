#include <gtest/gtest.h>

#include <map>

#include "ipc/args.hpp"
#include "ipc/envelope.hpp"
#include "ipc/dispatcher.hpp"
#include "json/json.hpp"
#include "support/test_app.hpp"

namespace quillnest {
namespace {

using testing::TestApp;

TEST(Dispatcher, UnknownAndNearMissNamesAreNotFound) {
  TestApp t;
  for (std::string name : {"ai_capabilitie", "AI_capabilities", "ai_capabilities ", "byok_cancel_", "Byok_complete",
                           "", "x", "doc_open_and_more_than_twenty"}) {
    ipc::Answer a = t.invoke(name);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.body, "Command " + name + " not found");
  }
}

TEST(Dispatcher, TableIsSortedAndNamesAreInRange) {
  auto table = ipc::command_table();
  ASSERT_FALSE(table.empty());
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_GE(table[i].name.size(), 8u);
    EXPECT_LE(table[i].name.size(), 20u);
    if (i) {
      EXPECT_LT(table[i - 1].name, table[i].name);
    }
  }
}

TEST(Dispatcher, AnswersAnInlineCommandWithExtraKeys) {
  TestApp t;
  ipc::Answer a = t.invoke("ai_capabilities", "{\"unused\":[1,2]}");
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.body, "true");
  // A bytes payload does not matter to a command without arguments.
  EXPECT_TRUE(t.invoke("ai_capabilities", "<bytes>").ok);
}

TEST(Builtins, GrantsOfTheMainWindow) {
  TestApp t;
  EXPECT_EQ(t.invoke("plugin:app|version").body, "\"0.3.9\"");
  EXPECT_EQ(t.invoke("plugin:app|name").body, "\"QuillNest\"");
  struct Case {
    const char* command;
    const char* window;
    bool local;
  };
  const Case refused[] = {
      {"plugin:window|set_title", "main", true},
      {"plugin:dialog|confirm", "main", true},
      {"plugin:dialog|ask", "main", true},
      {"plugin:window|close", "clip-probe-1", true},
      {"plugin:app|version", "main", false},
      {"plugin:nothing|at_all", "main", true},
      {"plugin:app|Version", "main", true},
  };
  for (const Case& c : refused) {
    ipc::Answer a = t.invoke(c.command, "{}", c.window, c.local);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.body, std::string("Command ") + c.command + " not allowed by ACL");
  }
  // Granted, but a headless run has no windows to close.
  ipc::Answer close = t.invoke("plugin:window|close");
  EXPECT_FALSE(close.ok);
  EXPECT_EQ(close.body, "Command plugin:window|close is not supported on this platform");
}

TEST(Builtins, ExactlyTheGrantedSet) {
  const config::AppConfig& cfg = config::build_app_config();
  EXPECT_EQ(cfg.granted_commands.size(), 100u);
  EXPECT_TRUE(config::is_granted(cfg, "plugin:clipboard|read_image", "main", true));
  EXPECT_TRUE(config::is_granted(cfg, "plugin:window|internal_toggle_maximize", "main", true));
  EXPECT_TRUE(config::is_granted(cfg, "plugin:dialog|message", "main", true));
  EXPECT_FALSE(config::is_granted(cfg, "plugin:window|set_size", "main", true));
}

// Argument reading, with the framework's texts.
class ArgsTest : public ::testing::Test {
 protected:
  json::Value body = json::parse(
      "{\"raw\":\"https://a\",\"n\":5,\"flag\":\"true\",\"none\":null,\"name\":\"x\",\"obj\":{}}");
};

TEST_F(ArgsTest, Strings) {
  ipc::Args args("open_external", &body);
  EXPECT_EQ(args.string("raw"), "https://a");
  EXPECT_EQ(args.optional_string("name"), "x");
  EXPECT_EQ(args.optional_string("none"), std::nullopt);
  EXPECT_EQ(args.optional_string("absent"), std::nullopt);
}

TEST_F(ArgsTest, ErrorTexts) {
  struct Case {
    std::function<void(ipc::Args&)> read;
    const char* text;
  };
  const Case cases[] = {
      {[](ipc::Args& a) { a.string("missing"); },
       "invalid args `missing` for command `open_external`: command open_external missing required key missing"},
      {[](ipc::Args& a) { a.string("n"); },
       "invalid args `n` for command `open_external`: invalid type: integer `5`, expected a string"},
      {[](ipc::Args& a) { a.path("none"); },
       "invalid args `none` for command `open_external`: invalid type: null, expected path string"},
      {[](ipc::Args& a) { a.boolean("flag"); },
       "invalid args `flag` for command `open_external`: invalid type: string \"true\", expected a boolean"},
      {[](ipc::Args& a) { a.optional_string("obj"); },
       "invalid args `obj` for command `open_external`: invalid type: map, expected a string"},
  };
  for (const Case& c : cases) {
    ipc::Args args("open_external", &body);
    try {
      c.read(args);
      ADD_FAILURE() << c.text;
    } catch (const ipc::CommandError& e) {
      EXPECT_EQ(std::string(e.what()), c.text);
    }
  }
}

TEST(Args, BytesPayload) {
  ipc::Args args("image_save", nullptr);
  try {
    args.string("data");
    ADD_FAILURE();
  } catch (const ipc::CommandError& e) {
    EXPECT_STREQ(e.what(),
                 "invalid args `data` for command `image_save`: command image_save expected a value for key data "
                 "but the IPC call used a bytes payload");
  }
}

TEST(PathAnswer, RefusesPathsThatAreNotUnicode) {
  EXPECT_EQ(ipc::path_answer("/home/é/a.md"), "\"/home/é/a.md\"");
  try {
    ipc::path_answer("/home/\xff.md");
    ADD_FAILURE();
  } catch (const ipc::CommandError& e) {
    EXPECT_STREQ(e.what(), "JSON error: path contains invalid UTF-8 characters");
  }
}

}  // namespace
}  // namespace quillnest

namespace quillnest {
namespace {

TEST(Envelope, ReadsTheBridgeMessage) {
  ipc::Envelope e = ipc::parse_envelope("{\"cmd\":\"doc_open\",\"args\":{\"path\":\"/a.md\"}}");
  EXPECT_EQ(e.command, "doc_open");
  EXPECT_EQ(json::to_string(e.args), "{\"path\":\"/a.md\"}");
  EXPECT_EQ(json::to_string(ipc::parse_envelope("{\"cmd\":\"x\"}").args), "{}");
}

TEST(Envelope, SetsApartArgumentsThatHoldALoneSurrogate) {
  ipc::Envelope e = ipc::parse_envelope(
      R"({"cmd":"note_rename","args":{"path":"/a\ud800.md","name":"x","deep":[{"k":"\udc00"}],"\ud800":1}})");
  EXPECT_EQ(e.command, "note_rename");
  EXPECT_EQ(json::to_string(e.args), R"({"name":"x"})");
  EXPECT_EQ(e.undecodable, (ipc::UndecodableArgs{{"path", "lone leading surrogate in hex escape"},
                                                 {"deep", "lone trailing surrogate in hex escape"}}));
  // A pair is one character; a lone one among pairs is still lone.
  EXPECT_TRUE(ipc::parse_envelope(R"({"cmd":"x","args":{"t":"\ud83d\ude00"}})").undecodable.empty());
  EXPECT_EQ(ipc::parse_envelope(R"({"cmd":"x","args":{"t":"\ud83d\ude00\ud83d"}})").undecodable.size(), 1u);
  EXPECT_EQ(ipc::parse_envelope(R"({"cmd":"x","args":{"t":"\ud83d\ud83d\ude00"}})").undecodable.size(), 1u);
}

TEST(Envelope, SplitsTheCallNumberOff) {
  const struct {
    const char* message;
    std::optional<std::uint64_t> id;
    const char* rest;
  } cases[] = {
      {"7 {\"cmd\":\"x\"}", 7, "{\"cmd\":\"x\"}"},
      {"18446744073709551615 not json", 18446744073709551615u, "not json"},
      {"42 ", 42, ""},
      {"{\"cmd\":\"x\"}", std::nullopt, ""},
      {"7{}", std::nullopt, ""},
      {" 7 {}", std::nullopt, ""},
      {"18446744073709551616 {}", std::nullopt, ""},
      {"", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    std::optional<ipc::CallMessage> call = ipc::split_call_message(c.message);
    ASSERT_EQ(call.has_value(), c.id.has_value()) << c.message;
    if (!call) continue;
    EXPECT_EQ(call->id, *c.id);
    EXPECT_EQ(call->envelope, c.rest);
  }
}

TEST(Envelope, RefusesMalformedMessages) {
  struct Case {
    const char* message;
    const char* text;
  };
  const Case cases[] = {
      // A lone surrogate outside the arguments, or in arguments that are no object.
      {"{\"cmd\":\"doc_open\\ud800\",\"args\":{}}",
       "invalid IPC message: lone leading surrogate in hex escape at line 1 column 17"},
      {"{\"cmd\":\"doc_open\",\"args\":[\"\\udc00\"]}",
       "invalid IPC message: lone trailing surrogate in hex escape at line 1 column 28"},
      // Broken further on too: the first fault is said.
      {"{\"cmd\":\"doc_open\",\"args\":{\"path\":\"\\ud800\"}",
       "invalid IPC message: lone leading surrogate in hex escape at line 1 column 35"},
      {"not json", "invalid IPC message: expected ident at line 1 column 2"},
      {"{\"args\":{}}", "invalid IPC message: missing command name"},
      {"{\"cmd\":5}", "invalid IPC message: missing command name"},
  };
  for (const Case& c : cases) {
    try {
      ipc::parse_envelope(c.message);
      ADD_FAILURE() << c.message;
    } catch (const ipc::CommandError& e) {
      EXPECT_EQ(std::string(e.what()), c.text);
    }
  }
}

}  // namespace
}  // namespace quillnest

namespace quillnest {
namespace {

// The commands of the built subsystems, with the thread each runs on.
TEST(Dispatcher, CommandTableMatchesTheCommandKinds) {
  using K = ipc::CommandKind;
  const std::map<std::string_view, K> expected = {
      {"doc_open", K::Documents},        {"doc_edit", K::Documents},       {"doc_save", K::Documents},
      {"doc_close", K::Documents},       {"doc_save_beside", K::Documents}, {"doc_save_to", K::Documents},
      {"vault_list", K::Blocking},      {"workspace_get", K::Synchronous},
      {"workspace_set", K::Synchronous}, {"workspace_reveal", K::Inline},  {"note_create", K::Inline},
      {"folder_create", K::Inline},      {"note_delete", K::Synchronous},  {"folder_delete", K::Synchronous},
      {"note_adopt", K::Synchronous},    {"note_rename", K::Synchronous},  {"note_move", K::Synchronous},
      {"folder_move", K::Synchronous},   {"attachment_open", K::Inline},   {"image_save", K::Synchronous},
      {"image_read", K::Synchronous},    {"doc_export", K::Synchronous},   {"welcome_seed", K::Inline},
      {"open_external", K::Inline},      {"ai_capabilities", K::Inline},   {"byok_config_save", K::Synchronous},
      {"byok_config_load", K::Synchronous}, {"byok_preview", K::Synchronous}, {"byok_verify", K::Blocking},
      {"byok_complete", K::Blocking},    {"byok_cancel", K::Inline},
      {"agent_status", K::Async},        {"agent_set_enabled", K::Async},  {"agent_import_history", K::Blocking},
      {"link_clip_probe", K::Async},
      {"check_update", K::Blocking},     {"report_event", K::Blocking},    {"set_usage_stats", K::Synchronous},
  };
  std::map<std::string_view, K> actual;
  for (const ipc::CommandSpec& spec : ipc::command_table()) actual[spec.name] = spec.kind;
  EXPECT_EQ(actual, expected);
}

TEST(Dispatcher, AnArgumentTheCommandDoesNotReadMayHoldALoneSurrogate) {
  testing::TestApp t;
  ipc::Answer a = t.invoke("ai_capabilities", R"({"x":"\ud800"})");
  EXPECT_TRUE(a.ok) << a.body;
}

TEST(Dispatcher, MissingAndMistypedArgumentsOfRealCommands) {
  testing::TestApp t;
  struct Case {
    const char* command;
    const char* args;
    const char* text;
  };
  const Case cases[] = {
      {"open_external", "{}",
       "invalid args `raw` for command `open_external`: command open_external missing required key raw"},
      {"doc_open", "{\"path\":7}", "invalid args `path` for command `doc_open`: invalid type: integer `7`, expected path string"},
      {"note_rename", "{\"path\":\"/a.md\"}",
       "invalid args `name` for command `note_rename`: command note_rename missing required key name"},
      {"note_create", "{\"name\":5}", "invalid args `name` for command `note_create`: invalid type: integer `5`, expected a string"},
      // An argument holding a lone surrogate is refused as that argument of its command.
      {"doc_open", R"({"path":"/a\ud800.md"})",
       "invalid args `path` for command `doc_open`: lone leading surrogate in hex escape"},
      {"note_rename", R"({"path":"/a.md","name":"\udc00"})",
       "invalid args `name` for command `note_rename`: lone trailing surrogate in hex escape"},
      {"doc_edit", R"({"path":"/a.md","edits":[{"start":0,"end":0,"insert":"\ud83d"}]})",
       "invalid args `edits` for command `doc_edit`: lone leading surrogate in hex escape"},
      {"byok_config_save", R"({"cfg":{"provider":"\ud800"}})",
       "invalid args `cfg` for command `byok_config_save`: lone leading surrogate in hex escape"},
      {"no_such_cmd", R"({"x":"\ud800"})", "Command no_such_cmd not found"},
  };
  for (const Case& c : cases) {
    ipc::Answer a = t.invoke(c.command, c.args);
    EXPECT_FALSE(a.ok) << c.command;
    EXPECT_EQ(a.body, c.text);
  }
}

}  // namespace
}  // namespace quillnest
