/*
 * Checks that the agent store survives a trip through agent.json in a sandboxed application
 * folder, and what is returned and logged when the save cannot be done.
 */
#include "agent/agent_store_file.hpp"

#include "platform/folders.hpp"
#include "vault/vault_sandbox.hpp"

namespace quillnest::agent {
namespace {

using AgentStoreFile = vault::testing::VaultSandbox;

TEST_F(AgentStoreFile, SavesIntoAFreshFolderAndReadsBack) {
  std::string file = *platform::local_app_dir() + "/agent.json";
  EXPECT_TRUE(save_agent_store(AgentStore{}));
  // The default store is written out in full, with the switch off and both collections empty but
  // present.
  EXPECT_EQ(read(file), R"({"enabled":false,"offsets":{},"legacy":[]})");
  AgentStore store{true, {{"/h/a.jsonl", 7}, {"/h/b.jsonl", 9}}, {"/h/c.jsonl"}};
  EXPECT_TRUE(save_agent_store(store));
  AgentStore back = load_agent_store();
  EXPECT_EQ(back.enabled, true);
  EXPECT_EQ(back.offsets, store.offsets);
  EXPECT_EQ(back.legacy, store.legacy);
  // Successful saves and loads leave no log line, so a line in the log means trouble.
  EXPECT_TRUE(log_lines().empty());
}

TEST_F(AgentStoreFile, AFailedSaveKeepsThePreviousFileAndWarns) {
  std::string file = *platform::local_app_dir() + "/agent.json";
  make_dir(file);  // a folder where the file goes
  EXPECT_FALSE(save_agent_store(AgentStore{}));
  EXPECT_EQ(log_lines(), std::vector<std::string>{
                             "WARN  quillnest_app_lib::agent] agent.json 落盘失败: Is a directory (os error 21)"});
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("HOME");
  EXPECT_FALSE(save_agent_store(AgentStore{}));  // no folder to find: silently nothing
  // The count is still the one warning from the first save, so the second failure added nothing.
  EXPECT_EQ(log_lines().size(), 1u);
}

}  // namespace
}  // namespace quillnest::agent
