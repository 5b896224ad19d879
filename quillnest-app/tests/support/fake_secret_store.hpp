// A secret store in memory, installed for one test; it can play a desktop
// without a Secret Service.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "platform/secret_store.hpp"

namespace quillnest::testing {

class FakeSecretStore : public platform::SecretStore {
 public:
  FakeSecretStore() { platform::set_secret_store(this); }
  ~FakeSecretStore() override { platform::set_secret_store(nullptr); }

  std::optional<std::string> lookup(std::string_view name) override {
    std::lock_guard guard(lock_);
    ++calls;
    if (!available) throw platform::SecretStoreError("The name org.freedesktop.secrets was not provided");
    auto it = secrets.find(std::string(name));
    return it == secrets.end() ? std::nullopt : std::optional(it->second);
  }
  void store(std::string_view name, std::string_view, std::string_view secret) override {
    std::lock_guard guard(lock_);
    ++calls;
    if (!available) throw platform::SecretStoreError("The name org.freedesktop.secrets was not provided");
    secrets[std::string(name)] = std::string(secret);
  }

  bool available = true;
  int calls = 0;
  std::map<std::string, std::string> secrets;

 private:
  std::mutex lock_;
};

}  // namespace quillnest::testing
