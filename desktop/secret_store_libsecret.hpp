// The desktop's Secret Service through libsecret: secrets are kept in the
// user's default keyring under this application's schema.
#pragma once

#include "platform/secret_store.hpp"

namespace quillnest::desktop {

class LibsecretStore : public platform::SecretStore {
 public:
  std::optional<std::string> lookup(std::string_view name) override;
  void store(std::string_view name, std::string_view label, std::string_view secret) override;
};

}  // namespace quillnest::desktop
