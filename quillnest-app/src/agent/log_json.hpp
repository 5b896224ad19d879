// Reading the records of an assistant's conversation log. The logs belong
// to other programs: a member that is missing or of another kind is simply
// not there, never an error. An object's doubled key keeps its last value.
#pragma once

#include <string>
#include <string_view>

#include "json/json.hpp"

namespace quillnest::agent {

// The last member `key` of `v`, or null when there is none or `v` is no object.
inline const json::Value* member(const json::Value* v, std::string_view key) {
  const json::Object* o = v ? v->as_object() : nullptr;
  if (!o) return nullptr;
  for (auto it = o->rbegin(); it != o->rend(); ++it)
    if (it->first == key) return &it->second;
  return nullptr;
}

// The member `key` of `v` when it is a string.
inline const std::string* string_member(const json::Value* v, std::string_view key) {
  const json::Value* m = member(v, key);
  return m ? m->as_string() : nullptr;
}

}  // namespace quillnest::agent
