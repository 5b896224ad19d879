#include "vault/paths.hpp"

#include <algorithm>

#include "convert/text/encoding.hpp"
#include "text/utf8.hpp"

namespace quillnest::vault {

PathParts split_path(std::string_view path) {
  PathParts parts;
  parts.absolute = !path.empty() && path.front() == '/';
  size_t i = 0;
  while (i <= path.size()) {
    size_t end = std::min(path.find('/', i), path.size());
    std::string_view name = path.substr(i, end - i);
    bool leading_dot = name == "." && i == 0 && !parts.absolute;
    if (!name.empty() && (name != "." || leading_dot)) parts.names.push_back(name);
    i = end + 1;
  }
  return parts;
}

std::string join_parts(const PathParts& parts) {
  std::string out = parts.absolute ? "/" : "";
  for (size_t i = 0; i < parts.names.size(); ++i) {
    if (i) out += '/';
    out += parts.names[i];
  }
  return out;
}

bool same_path(std::string_view a, std::string_view b) {
  PathParts pa = split_path(a), pb = split_path(b);
  return pa.absolute == pb.absolute && pa.names == pb.names;
}

bool path_starts_with(std::string_view path, std::string_view prefix) {
  PathParts p = split_path(path), q = split_path(prefix);
  return p.absolute == q.absolute && q.names.size() <= p.names.size() &&
         std::equal(q.names.begin(), q.names.end(), p.names.begin());
}

std::optional<std::string> relative_to(std::string_view path, std::string_view root) {
  PathParts p = split_path(path), r = split_path(root);
  if (p.absolute != r.absolute || r.names.size() > p.names.size() ||
      !std::equal(r.names.begin(), r.names.end(), p.names.begin()))
    return std::nullopt;
  std::string rel;
  for (size_t i = r.names.size(); i < p.names.size(); ++i) {
    if (!rel.empty()) rel += '/';
    rel += p.names[i];
  }
  return rel;
}

std::string join_path(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

std::optional<std::string_view> file_name(std::string_view path) {
  PathParts p = split_path(path);
  if (p.names.empty() || p.names.back() == ".." || p.names.back() == ".") return std::nullopt;
  return p.names.back();
}

std::optional<std::string> parent_path(std::string_view path) {
  PathParts p = split_path(path);
  if (p.names.empty()) return std::nullopt;
  p.names.pop_back();
  return join_parts(p);
}

StemAndExtension split_extension(std::string_view name) {
  size_t dot = name.rfind('.');
  if (name == ".." || dot == std::string_view::npos || dot == 0) return {name, std::nullopt};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

std::string path_to_string_lossy(std::string_view path) {
  return text::is_valid_utf8(path) ? std::string(path) : convert::decode_utf8_lossy(path);
}

}  // namespace quillnest::vault
