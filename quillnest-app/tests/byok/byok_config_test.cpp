// byok_config_save and byok_config_load through the dispatcher, in a private
// home, with the secret store played by a fake.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "byok/key_protection.hpp"
#include "log/log.hpp"
#include "shell/sandbox.hpp"
#include "support/fake_secret_store.hpp"
#include "support/test_app.hpp"

namespace quillnest {
namespace {

namespace fs = std::filesystem;
using testing::Sandbox;

class ByokConfigTest : public ::testing::Test {
 protected:
  ByokConfigTest() {
    log::Filter filter;
    filter.set(std::nullopt, log::Level::Info);
    log::install(std::move(filter), false, [this](std::string_view line) {
      std::lock_guard guard(log_lock);
      // "[time LEVEL target] message\n" -> "LEVEL target] message"
      std::string text(line.substr(line.find(' ') + 1));
      if (!text.empty() && text.back() == '\n') text.pop_back();
      log_lines.push_back(std::move(text));
    });
  }
  ~ByokConfigTest() override { log::install(log::Filter{}, false, [](std::string_view) {}); }

  bool logged(const std::string& line) {
    std::lock_guard guard(log_lock);
    return std::find(log_lines.begin(), log_lines.end(), line) != log_lines.end();
  }

  fs::path file() const { return sandbox.root() / "config/com.quillnest.desktop/byok.json"; }
  ipc::Answer save(const std::string& cfg) { return t.invoke("byok_config_save", "{\"cfg\":" + cfg + "}"); }
  ipc::Answer load() { return t.invoke("byok_config_load"); }

  Sandbox sandbox;
  testing::FakeSecretStore secrets;
  testing::TestApp t;
  std::mutex log_lock;
  std::vector<std::string> log_lines;
};

constexpr const char* kRecord =
    R"({"provider":"openai","apiKey":"","model":"gpt","localBaseUrl":"http://127.0.0.1:11434","enabled":true,"sendPreview":false})";

TEST_F(ByokConfigTest, RefusesArgumentsWithTheDecodersTexts) {
  const std::string wrap = "invalid args `cfg` for command `byok_config_save`: ";
  struct Case {
    const char* args;
    std::string cause;
  };
  const Case cases[] = {
      {"{}", "command byok_config_save missing required key cfg"},
      {"[1]", "command byok_config_save missing required key cfg"},
      {R"({"cfg":null})", "invalid type: null, expected struct ByokConfig"},
      {R"({"cfg":"x"})", "invalid type: string \"x\", expected struct ByokConfig"},
      {R"({"cfg":{}})", "missing field `provider`"},
      {R"({"cfg":[]})", "invalid length 0, expected struct ByokConfig with 6 elements"},
      {R"({"cfg":["a","","","",true]})", "invalid length 5, expected struct ByokConfig with 6 elements"},
      {R"({"cfg":["a","","","",true,true,0]})", "invalid length 7, expected fewer elements in array"},
      {R"({"cfg":["a",1,"","",true]})", "invalid type: integer `1`, expected a string"},
      {R"({"cfg":{"provider":"a","apikey":"","model":"","localBaseUrl":"","enabled":true,"sendPreview":true}})",
       "missing field `apiKey`"},
      {R"({"cfg":{"provider":"a","apiKey":"","model":"","localBaseUrl":"","enabled":1,"sendPreview":true}})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"cfg":{"provider":"a","apiKey":"","model":null,"localBaseUrl":"","enabled":true,"sendPreview":true}})",
       "invalid type: null, expected a string"},
      {R"({"cfg":{"provider":"a","apiKey":"","model":"","localBaseUrl":"","enabled":"true","sendPreview":true}})",
       "invalid type: string \"true\", expected a boolean"},
      // Members are examined by name: a wrong type before a missing field.
      {R"({"cfg":{"sendPreview":2.5,"apiKey":3}})", "invalid type: integer `3`, expected a string"},
      {R"({"cfg":{"sendPreview":2.5,"model":""}})", "invalid type: floating point `2.5`, expected a boolean"},
      // A field given twice is refused, where it comes in that order.
      {R"({"cfg":{"provider":"a","apiKey":"","model":"","localBaseUrl":"","enabled":true,"sendPreview":true,"provider":"b"}})",
       "duplicate field `provider`"},
      {R"({"cfg":{"sendPreview":2.5,"enabled":true,"enabled":true}})", "duplicate field `enabled`"},
      {R"({"cfg":{"model":1,"model":""}})", "invalid type: integer `1`, expected a string"},
  };
  for (const Case& c : cases) {
    ipc::Answer a = t.invoke("byok_config_save", c.args);
    EXPECT_FALSE(a.ok) << c.args;
    EXPECT_EQ(a.body, wrap + c.cause) << c.args;
  }
  ipc::Answer bytes = t.invoke("byok_config_save", "<bytes>");
  EXPECT_EQ(bytes.body, wrap + "command byok_config_save expected a value for key cfg but the IPC call used a bytes payload");
  EXPECT_FALSE(fs::exists(file().parent_path()));
}

TEST_F(ByokConfigTest, WritesTheCompactFormInFieldOrderWithItsEscapes) {
  // Members in another order, an extra member: the same file.
  ipc::Answer a = save(
      R"({"sendPreview":true,"enabled":false,"customEndpoint":"https://x","localBaseUrl":"","model":"t\tl\nq\"b\\c\u0001d\u001fe\u007f\u00e9\u4e2d/","apiKey":"","provider":"local"})");
  ASSERT_TRUE(a.ok) << a.body;
  EXPECT_EQ(a.body, "null");
  EXPECT_EQ(Sandbox::read(file()),
            "{\"provider\":\"local\",\"apiKey\":\"\",\"model\":\"t\\tl\\nq\\\"b\\\\c\\u0001d\\u001fe\x7f\xc3\xa9\xe4\xb8\xad/\","
            "\"localBaseUrl\":\"\",\"enabled\":false,\"sendPreview\":true}");
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // An empty key never needs the secret store.
  EXPECT_EQ(secrets.calls, 0);

  // The array form gives the same file as the object.
  ASSERT_TRUE(save(R"(["openai","","gpt","http://127.0.0.1:11434",true,false])").ok);
  std::string from_array = Sandbox::read(file());
  ASSERT_TRUE(save(kRecord).ok);
  EXPECT_EQ(Sandbox::read(file()), from_array);
  EXPECT_EQ(from_array, kRecord);
  EXPECT_EQ(load().body, kRecord);
}

TEST_F(ByokConfigTest, ProtectsTheKeyAndAnswersItClear) {
  const std::string key = "sk-live-0123456789abcdef";
  ASSERT_TRUE(save(R"({"provider":"anthropic","apiKey":")" + key +
                   R"(","model":"","localBaseUrl":"","enabled":true,"sendPreview":true})")
                  .ok);
  std::string bytes = Sandbox::read(file());
  EXPECT_EQ(bytes.find(key), std::string::npos);
  EXPECT_NE(bytes.find(std::string("\"apiKey\":\"") + std::string(byok::kProtectedMarker)), std::string::npos);
  ASSERT_EQ(secrets.secrets.size(), 1u);
  const std::string answer = R"({"provider":"anthropic","apiKey":")" + key +
                             R"(","model":"","localBaseUrl":"","enabled":true,"sendPreview":true})";
  EXPECT_EQ(load().body, answer);
  EXPECT_EQ(load().body, answer);

  // A second save reuses the master key, with a fresh nonce.
  ASSERT_TRUE(save(R"({"provider":"anthropic","apiKey":")" + key +
                   R"(","model":"","localBaseUrl":"","enabled":true,"sendPreview":true})")
                  .ok);
  EXPECT_NE(Sandbox::read(file()), bytes);
  EXPECT_EQ(secrets.secrets.size(), 1u);
  EXPECT_EQ(load().body, answer);

  // Another master key (another machine, a reset keyring): the record with an
  // empty key, marked as one that could not be read.
  const std::string unreadable =
      R"({"provider":"anthropic","apiKey":"","model":"","localBaseUrl":"","enabled":true,"sendPreview":true,"apiKeyUnreadable":true})";
  secrets.secrets.clear();
  EXPECT_EQ(load().body, unreadable);
  // No secret store at all: the same.
  secrets.available = false;
  EXPECT_EQ(load().body, unreadable);
}

// A record of these fields, the switches fixed.
std::string record_of(const std::string& provider, const std::string& api_key, const std::string& base = "") {
  return R"({"provider":")" + provider + R"(","apiKey":")" + api_key + R"(","model":"m","localBaseUrl":")" + base +
         R"(","enabled":true,"sendPreview":false})";
}

// The key as byok.json holds it.
std::string stored_key_of(const std::string& file_text) {
  const std::string field = "\"apiKey\":\"";
  size_t from = file_text.find(field);
  if (from == std::string::npos) return "<none>";
  from += field.size();
  return file_text.substr(from, file_text.find('"', from) - from);
}

TEST_F(ByokConfigTest, AKeyThatCannotBeReadStaysStoredUntilANewOneIsTyped) {
  const std::string key = "sk-live-0123456789abcdef";
  auto record = [](const std::string& model, const std::string& api_key) {
    return R"({"provider":"openai","apiKey":")" + api_key + R"(","model":")" + model +
           R"(","localBaseUrl":"","enabled":true,"sendPreview":true})";
  };
  ASSERT_TRUE(save(record("gpt", key)).ok);
  const std::string protected_key = stored_key_of(Sandbox::read(file()));
  const auto saved_master = secrets.secrets;

  // A keyring hiccup: the page is told, and keeps the stored key while its field stays empty.
  secrets.secrets.clear();
  std::string marked = record("gpt", "");
  marked.insert(marked.size() - 1, ",\"apiKeyUnreadable\":true");
  EXPECT_EQ(load().body, marked);
  ipc::Answer kept = t.invoke("byok_config_save", "{\"cfg\":" + record("gpt-4o", "") + ",\"keepStoredKey\":true}");
  ASSERT_TRUE(kept.ok) << kept.body;
  EXPECT_EQ(Sandbox::read(file()), R"({"provider":"openai","apiKey":")" + protected_key +
                                       R"(","model":"gpt-4o","localBaseUrl":"","enabled":true,"sendPreview":true})");
  // Once the keyring is back, the key reads again.
  secrets.secrets = saved_master;
  EXPECT_EQ(load().body, record("gpt-4o", key));

  // A key typed meanwhile replaces it, whatever the page asked.
  secrets.secrets.clear();
  ASSERT_TRUE(t.invoke("byok_config_save", "{\"cfg\":" + record("gpt-4o", "sk-new") + ",\"keepStoredKey\":true}").ok);
  EXPECT_EQ(load().body, record("gpt-4o", "sk-new"));
  // Without the request an empty key is the user's: it clears the stored one.
  ASSERT_TRUE(t.invoke("byok_config_save", "{\"cfg\":" + record("gpt-4o", "") + ",\"keepStoredKey\":false}").ok);
  EXPECT_EQ(stored_key_of(Sandbox::read(file())), "");
  EXPECT_EQ(t.invoke("byok_config_save", "{\"cfg\":" + record("m", "") + ",\"keepStoredKey\":1}").body,
            "invalid args `keepStoredKey` for command `byok_config_save`: invalid type: integer `1`, expected a boolean");
}

TEST_F(ByokConfigTest, AKeptKeyStaysWithItsOwnProviderAndEndpoint) {
  ASSERT_TRUE(save(record_of("openai_compat", "sk-live", "https://a.example/v1")).ok);
  const std::string saved = Sandbox::read(file());
  const std::string protected_key = stored_key_of(saved);
  secrets.secrets.clear();
  struct Case {
    std::string next;
    std::string stored_key;
  };
  const Case cases[] = {
      {record_of("openai_compat", "", "https://a.example/v1"), protected_key},
      {record_of("openai_compat", "", "https://b.example/v1"), ""},
      {record_of("openai", "", "https://a.example/v1"), ""},
      {record_of("local", "", "https://a.example/v1"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    Sandbox::write(file(), saved);
    ipc::Answer a = t.invoke("byok_config_save", "{\"cfg\":" + c.next + ",\"keepStoredKey\":true}");
    ASSERT_TRUE(a.ok) << a.body;
    EXPECT_EQ(stored_key_of(Sandbox::read(file())), c.stored_key);
  }
}

TEST_F(ByokConfigTest, WithoutASecretServiceTheOtherSettingsAreSavedAndTheKeyIsNot) {
  const std::string refused = "无法保护 API Key：系统密钥环（Secret Service）不可用，设置未保存";
  // The key a file keeps belongs to the provider and endpoint it was saved
  // with: another one keeps none.
  struct Case {
    std::string before;      // the file's record, "" for none
    std::string typed;       // the record saved, with a new key
    std::string stored_key;  // the key field the file keeps
  };
  const std::string clear_openai = record_of("openai", "sk-old-clear");
  const std::string protected_openai = record_of("openai", "quillnest-protected:v1:AAAA");
  const std::string compat = record_of("openai_compat", "sk-old-clear", "https://a.example/v1");
  const Case cases[] = {
      {"", record_of("anthropic", "sk-secret"), ""},
      {kRecord, record_of("openai", "sk-secret"), ""},
      {clear_openai, record_of("openai", "sk-secret"), "sk-old-clear"},
      {protected_openai, record_of("openai", "sk-secret"), "quillnest-protected:v1:AAAA"},
      {clear_openai, record_of("anthropic", "sk-secret"), ""},
      {protected_openai, record_of("anthropic", "sk-secret"), ""},
      {compat, record_of("openai_compat", "sk-secret", "https://a.example/v1"), "sk-old-clear"},
      {compat, record_of("openai_compat", "sk-secret", "https://b.example/v1"), ""},
      {compat, record_of("openai", "sk-secret", "https://a.example/v1"), ""},
  };
  secrets.available = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before + " then " + c.typed);
    fs::remove(file());
    if (!c.before.empty()) Sandbox::write(file(), c.before);
    ipc::Answer a = save(c.typed);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.body, refused);
    std::string kept = c.typed;
    kept.replace(kept.find("sk-secret"), 9, c.stored_key);
    EXPECT_EQ(Sandbox::read(file()), kept);
  }
  // What the desktop said goes to the log, not to the page.
  EXPECT_TRUE(logged("WARN  quillnest_app_lib] 系统密钥环（Secret Service）不可用: The name org.freedesktop.secrets was not provided"));
  // An empty key needs no secret store.
  EXPECT_TRUE(save(R"({"provider":"local","apiKey":"","model":"","localBaseUrl":"","enabled":true,"sendPreview":true})").ok);
}

TEST_F(ByokConfigTest, TheFolderIsPrivateAndALinkAtTheFileIsReplacedNotWrittenThrough) {
  mode_t old_mask = ::umask(0);
  ipc::Answer a = save(kRecord);
  ::umask(old_mask);
  ASSERT_TRUE(a.ok) << a.body;
  struct stat st {};
  ASSERT_EQ(::stat(file().parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  const fs::path elsewhere = sandbox.root() / "elsewhere.txt";
  Sandbox::write(elsewhere, "keep me");
  fs::remove(file());
  fs::create_symlink(elsewhere, file());
  ASSERT_TRUE(save(kRecord).ok);
  EXPECT_EQ(Sandbox::read(elsewhere), "keep me");
  EXPECT_FALSE(fs::is_symlink(file()));
  EXPECT_EQ(Sandbox::read(file()), kRecord);
}

TEST_F(ByokConfigTest, FolderFailuresRejectWithTheSystemText) {
  // A file where the roaming folder should be.
  Sandbox::write(sandbox.root() / "config/com.quillnest.desktop", "x");
  EXPECT_EQ(save(kRecord).body, "File exists (os error 17)");
  fs::remove(sandbox.root() / "config/com.quillnest.desktop");
  // A folder named byok.json.
  fs::create_directories(file());
  EXPECT_EQ(save(kRecord).body, "Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(file()));
  EXPECT_EQ(load().body, "null");
}

TEST_F(ByokConfigTest, LoadsOnlyAWellFormedRecord) {
  const std::string fields =
      R"("provider":"openai","apiKey":"k","model":"m","localBaseUrl":"u","enabled":false,"sendPreview":true)";
  const std::string record = "{" + fields + "}";
  struct Case {
    std::string text;
    bool loads;
  };
  const Case cases[] = {
      {"", false},
      {" \r\n\t ", false},
      {" \t\r\n{ \"provider\" : \"openai\" ,\r\n\"apiKey\":\"k\",\"model\":\"m\",\"localBaseUrl\":\"u\",\"enabled\":false,"
       "\"sendPreview\":true }\r\n",
       true},
      {"\xEF\xBB\xBF" + record, false},
      {record + "\n\n", true},
      {record + "{}", false},
      {record + ",", false},
      {record + "x", false},
      {"\f" + record, false},
      {R"({"sendPreview":true,"enabled":false,"localBaseUrl":"u","model":"m","apiKey":"k","provider":"openai"})", true},
      {R"({"provider":"openai","apiKey":"k","model":"m","localBaseUrl":"u","enabled":false})", false},
      {R"({"provider":"openai","apiKey":"k","apiKey":"k","model":"m","localBaseUrl":"u","enabled":false,"sendPreview":true})",
       false},
      {R"({"provider":"openai","ApiKey":"k","model":"m","localBaseUrl":"u","enabled":false,"sendPreview":true})", false},
      {"{" + fields + R"(,"customEndpoint":"https://x","deep":[{"a":[[[{"b":null}]]]},-1.5e3,true])" + "}", true},
      {"{\"x\":\"\xff\"," + fields + "}", false},
      {R"({"provider":"openai","apiKey":"k","model":"m","localBaseUrl":"u","enabled":"true","sendPreview":true})", false},
      {R"({"provider":"openai","apiKey":"k","model":"m","localBaseUrl":"u","enabled":1,"sendPreview":true})", false},
      {R"({"provider":"openai","apiKey":"k","model":null,"localBaseUrl":"u","enabled":false,"sendPreview":true})", false},
      {R"(["openai","k","m","u",false,true])", true},
      {R"(["openai","k","m","u",false])", false},
      {R"(["openai","k","m","u",false,true,1])", false},
      {R"(["openai","k","m","u",false,true,])", false},
      {"null", false},
      {"{}", false},
      {"[]", false},
      {"{" + fields + ",}", false},
      {"{\"skip\":\"\\udc00\"," + fields + "}", true},
      {R"({"provider":"\udc00","apiKey":"k","model":"m","localBaseUrl":"u","enabled":false,"sendPreview":true})", false},
      {R"({"\udc00":1,"provider":"openai","apiKey":"k","model":"m","localBaseUrl":"u","enabled":false,"sendPreview":true})",
       false},
      {"{\"provider\":\"open\tai\"," + fields.substr(20) + "}", false},
      {"{\"skip\":01," + fields + "}", false},
      {"{\"skip\":'a'," + fields + "}", false},
  };
  for (const Case& c : cases) {
    Sandbox::write(file(), c.text);
    ipc::Answer a = load();
    ASSERT_TRUE(a.ok);
    if (c.loads)
      EXPECT_EQ(a.body, record) << c.text;
    else
      EXPECT_EQ(a.body, "null") << c.text;
  }
  // Escapes are decoded in keys and values.
  Sandbox::write(file(),
                 R"({"provider":"a\nb\u00e9\ud83d\ude00","\u0061piKey":"","model":"","localBaseUrl":"","enabled":true,"sendPreview":false})");
  EXPECT_EQ(load().body,
            "{\"provider\":\"a\\nb\xc3\xa9\xf0\x9f\x98\x80\",\"apiKey\":\"\",\"model\":\"\",\"localBaseUrl\":\"\","
            "\"enabled\":true,\"sendPreview\":false}");
}

TEST_F(ByokConfigTest, LoadingCreatesNothing) {
  EXPECT_EQ(load().body, "null");
  EXPECT_FALSE(fs::exists(file().parent_path()));
  fs::create_directories(file().parent_path());
  EXPECT_EQ(load().body, "null");
  EXPECT_FALSE(fs::exists(file()));
}

}  // namespace
}  // namespace quillnest
