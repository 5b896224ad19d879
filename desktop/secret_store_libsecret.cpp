#include "secret_store_libsecret.hpp"

#include <libsecret/secret.h>

namespace quillnest::desktop {

namespace {

const SecretSchema* schema() {
  static const SecretSchema* s = [] {
    auto* schema = new SecretSchema{};  // the private members stay zero
    schema->name = "com.quillnest.desktop.Secret";
    schema->flags = SECRET_SCHEMA_NONE;
    schema->attributes[0] = {"name", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return schema;
  }();
  return s;
}

[[noreturn]] void fail(GError* error) {
  std::string message = error && error->message ? error->message : "unknown error";
  g_clear_error(&error);
  throw platform::SecretStoreError(message);
}

}  // namespace

std::optional<std::string> LibsecretStore::lookup(std::string_view name) {
  std::string key(name);
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "name", key.c_str(), nullptr);
  if (error) fail(error);
  if (!secret) return std::nullopt;
  std::string value(secret);
  secret_password_free(secret);
  return value;
}

void LibsecretStore::store(std::string_view name, std::string_view label, std::string_view secret) {
  std::string key(name), text(label), value(secret);
  GError* error = nullptr;
  if (!secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, text.c_str(), value.c_str(), nullptr, &error,
                                  "name", key.c_str(), nullptr))
    fail(error);
}

}  // namespace quillnest::desktop
