#include "byok/key_protection.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include "log/log.hpp"
#include "vault/base64.hpp"

namespace quillnest::byok {

namespace {

constexpr std::string_view kMasterKeyName = "byok-master-key";
constexpr std::string_view kMasterKeyLabel = "QuillNest AI 密钥保护";
constexpr size_t kKeyBytes = 32;
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;
// Binds a ciphertext to its use: it cannot pass for another protected value.
constexpr std::string_view kAssociatedData = "quillnest byok.json apiKey";

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext new_context() {
  CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!ctx) throw KeyProtectionError("API Key 加密失败：内存不足");
  return ctx;
}

const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

// The stored master key, if it is one (32 bytes in Base64).
std::optional<std::string> decode_master_key(const std::optional<std::string>& stored) {
  if (!stored) return std::nullopt;
  vault::Base64Decoded decoded = vault::decode_base64(*stored);
  if (decoded.invalid || decoded.bytes.size() != kKeyBytes) return std::nullopt;
  return decoded.bytes;
}

// What the desktop said, in its own words, is for the log; the page gets
// the program's text.
void log_unavailable(const platform::SecretStoreError& e) {
  log::warn(log::kAppTarget, std::string("系统密钥环（Secret Service）不可用: ") + e.what());
}

std::string master_key_for_protecting(platform::SecretStore& store) {
  try {
    if (auto key = decode_master_key(store.lookup(kMasterKeyName))) return *key;
    // None yet (or not one we can use: it could not decrypt anything either).
    std::string key(kKeyBytes, '\0');
    if (RAND_bytes(bytes(key), static_cast<int>(key.size())) != 1)
      throw KeyProtectionError("API Key 加密失败：无法生成随机密钥");
    store.store(kMasterKeyName, kMasterKeyLabel, vault::encode_base64(key));
    return key;
  } catch (const platform::SecretStoreError& e) {
    log_unavailable(e);
    throw KeyProtectionError("无法保护 API Key：系统密钥环（Secret Service）不可用，设置未保存");
  }
}

}  // namespace

std::string protect_key(std::string_view clear, platform::SecretStore& store) {
  if (clear.empty()) return "";
  std::string key = master_key_for_protecting(store);
  std::string sealed(kNonceBytes + clear.size() + kTagBytes, '\0');
  unsigned char* nonce = bytes(sealed);
  unsigned char* body = nonce + kNonceBytes;
  if (RAND_bytes(nonce, static_cast<int>(kNonceBytes)) != 1)
    throw KeyProtectionError("API Key 加密失败：无法生成随机数");
  CipherContext ctx = new_context();
  int n = 0;
  bool ok = EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(key), nonce) == 1 &&
            EVP_EncryptUpdate(ctx.get(), nullptr, &n, bytes(kAssociatedData), static_cast<int>(kAssociatedData.size())) == 1 &&
            EVP_EncryptUpdate(ctx.get(), body, &n, bytes(clear), static_cast<int>(clear.size())) == 1 &&
            EVP_EncryptFinal_ex(ctx.get(), body + n, &n) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes), body + clear.size()) == 1;
  OPENSSL_cleanse(key.data(), key.size());
  if (!ok) throw KeyProtectionError("API Key 加密失败");
  return std::string(kProtectedMarker) + vault::encode_base64(sealed);
}

std::optional<std::string> unprotect_key(std::string_view stored, platform::SecretStore& store) {
  if (!stored.starts_with(kProtectedMarker)) return std::string(stored);
  vault::Base64Decoded sealed = vault::decode_base64(stored.substr(kProtectedMarker.size()));
  if (sealed.invalid || sealed.bytes.size() < kNonceBytes + kTagBytes) return std::nullopt;
  std::optional<std::string> key;
  try {
    key = decode_master_key(store.lookup(kMasterKeyName));
  } catch (const platform::SecretStoreError& e) {
    log_unavailable(e);
    return std::nullopt;
  }
  if (!key) return std::nullopt;

  const unsigned char* nonce = bytes(sealed.bytes);
  const unsigned char* body = nonce + kNonceBytes;
  size_t body_size = sealed.bytes.size() - kNonceBytes - kTagBytes;
  std::string clear(body_size, '\0');
  CipherContext ctx = new_context();
  int n = 0;
  std::string tag(sealed.bytes.substr(kNonceBytes + body_size));
  bool ok = EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(*key), nonce) == 1 &&
            EVP_DecryptUpdate(ctx.get(), nullptr, &n, bytes(kAssociatedData), static_cast<int>(kAssociatedData.size())) == 1 &&
            EVP_DecryptUpdate(ctx.get(), bytes(clear), &n, body, static_cast<int>(body_size)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), bytes(tag)) == 1 &&
            EVP_DecryptFinal_ex(ctx.get(), bytes(clear) + n, &n) == 1;
  OPENSSL_cleanse(key->data(), key->size());
  if (!ok) return std::nullopt;
  return clear;
}

}  // namespace quillnest::byok
