// Protection of the provider key in byok.json: AES-256-GCM under a random
// 256-bit master key that the desktop's secret store keeps for this user.
// A protected value is the marker followed by Base64 of nonce, ciphertext
// and tag; a value without the marker is a clear key from an older file.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/secret_store.hpp"

namespace quillnest::byok {

inline constexpr std::string_view kProtectedMarker = "quillnest-protected:v1:";

// The key could not be protected; what() is the text a save rejects with.
class KeyProtectionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text stored in place of `clear` (an empty key stays empty and needs no
// secret store). Creates the master key on first use. Throws KeyProtectionError.
std::string protect_key(std::string_view clear, platform::SecretStore& store);

// The clear key of a stored value: a value without the marker as it is, a
// protected one decrypted; none when it can no longer be decrypted (no
// secret store, another master key, damaged text).
std::optional<std::string> unprotect_key(std::string_view stored, platform::SecretStore& store);

}  // namespace quillnest::byok
