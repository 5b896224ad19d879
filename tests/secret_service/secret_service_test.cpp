// byok_config_save and byok_config_load with the desktop's real secret store:
// libsecret talking to gnome-keyring over a private session bus.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/secret_store.hpp"
#include "secret_store_libsecret.hpp"
#include "shell/sandbox.hpp"
#include "support/test_app.hpp"

namespace quillnest {
namespace {

using testing::Sandbox;

const std::string kKey = "sk-keyring-0123456789";
const std::string kRecord = R"({"provider":"openai","apiKey":")" + kKey +
                            R"(","model":"","localBaseUrl":"","enabled":true,"sendPreview":true})";

// A keyring daemon of this test's own; it creates the login keyring in the
// sandbox with the password it reads on standard input, and unlocks it.
pid_t start_keyring(const Sandbox& sandbox) {
  int in[2];
  if (::pipe(in) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::close(in[0]);
    ::close(in[1]);
    std::string runtime = (sandbox.root() / "run").string();
    ::mkdir(runtime.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::execl(GNOME_KEYRING_DAEMON, GNOME_KEYRING_DAEMON, "--foreground", "--unlock", "--components=secrets", nullptr);
    ::_exit(127);
  }
  ::close(in[0]);
  const char password[] = "quillnest-test";
  bool written = ::write(in[1], password, sizeof password - 1) == static_cast<ssize_t>(sizeof password - 1);
  ::close(in[1]);
  return written ? pid : -1;
}

// Waits until the Secret Service answers on the bus.
bool wait_for_service(platform::SecretStore& store) {
  for (int i = 0; i < 100; ++i) {
    try {
      store.lookup("probe");
      return true;
    } catch (const platform::SecretStoreError&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  return false;
}

TEST(SecretService, ProtectsTheKeyInARealKeyring) {
  Sandbox sandbox;
  desktop::LibsecretStore store;
  platform::set_secret_store(&store);
  testing::TestApp t;
  const auto file = sandbox.root() / "config/com.quillnest.desktop/byok.json";

  // The bus has no Secret Service: the key is refused and never written; the other settings are kept.
  ipc::Answer refused = t.invoke("byok_config_save", "{\"cfg\":" + kRecord + "}");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.body, "无法保护 API Key：系统密钥环（Secret Service）不可用，设置未保存");
  EXPECT_EQ(Sandbox::read(file).find(kKey), std::string::npos);
  EXPECT_NE(Sandbox::read(file).find("\"apiKey\":\"\""), std::string::npos) << Sandbox::read(file);

  pid_t daemon = start_keyring(sandbox);
  ASSERT_GT(daemon, 0);
  ASSERT_TRUE(wait_for_service(store));

  ipc::Answer saved = t.invoke("byok_config_save", "{\"cfg\":" + kRecord + "}");
  ASSERT_TRUE(saved.ok) << saved.body;
  EXPECT_EQ(Sandbox::read(file).find(kKey), std::string::npos);
  EXPECT_EQ(t.invoke("byok_config_load").body, kRecord);
  // The master key is the keyring's, not the file's.
  EXPECT_TRUE(store.lookup("byok-master-key").has_value());

  ::kill(daemon, SIGTERM);
  ::waitpid(daemon, nullptr, 0);
  platform::set_secret_store(nullptr);
}

}  // namespace
}  // namespace quillnest
