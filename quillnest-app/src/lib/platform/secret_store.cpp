#include "platform/secret_store.hpp"

#include <atomic>

namespace quillnest::platform {

namespace {

class NoSecretStore : public SecretStore {
 public:
  std::optional<std::string> lookup(std::string_view) override { throw SecretStoreError(kNone); }
  void store(std::string_view, std::string_view, std::string_view) override { throw SecretStoreError(kNone); }

 private:
  static constexpr const char* kNone = "no secret service on this desktop";
};

NoSecretStore g_none;
std::atomic<SecretStore*> g_store{&g_none};

}  // namespace

SecretStore& secret_store() { return *g_store.load(); }
void set_secret_store(SecretStore* store) { g_store.store(store ? store : &g_none); }

}  // namespace quillnest::platform
