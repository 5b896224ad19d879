// The desktop's store of secrets (the Secret Service over D-Bus). The desktop
// layer installs the real one (libsecret); tests install a fake. Until then
// there is none, and every call fails as a desktop without one would.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillnest::platform {

// No secret store answered, or it refused; what() says why.
class SecretStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // The secret kept under `name`, or none when nothing is kept under it.
  // Throws SecretStoreError.
  virtual std::optional<std::string> lookup(std::string_view name) = 0;
  // Keeps `secret` under `name` (replacing what was there), shown to the
  // user as `label`. Throws SecretStoreError.
  virtual void store(std::string_view name, std::string_view label, std::string_view secret) = 0;
};

SecretStore& secret_store();
void set_secret_store(SecretStore* store);  // not owned; lives for the run

}  // namespace quillnest::platform
