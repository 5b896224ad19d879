#include "assets/page_policy.hpp"

#include <vector>

#include "assets/secure_random.hpp"

namespace quillnest::assets {

namespace {

struct Directive {
  std::string name;
  std::string sources;  // as written, space-separated
};

std::string_view trim(std::string_view s) {
  std::size_t start = s.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  return s.substr(start, s.find_last_not_of(" \t") - start + 1);
}

std::vector<Directive> parse(std::string_view policy) {
  std::vector<Directive> directives;
  while (!policy.empty()) {
    std::size_t end = policy.find(';');
    std::string_view part = trim(policy.substr(0, end));
    policy = end == std::string_view::npos ? std::string_view{} : policy.substr(end + 1);
    if (part.empty()) continue;
    std::size_t space = part.find(' ');
    std::string_view name = part.substr(0, space);
    std::string_view sources = space == std::string_view::npos ? std::string_view{} : trim(part.substr(space));
    directives.push_back({std::string(name), std::string(sources)});
  }
  return directives;
}

std::string join(const std::vector<Directive>& directives) {
  std::string out;
  for (const Directive& d : directives) {
    if (!out.empty()) out += "; ";
    out += d.name;
    if (!d.sources.empty()) out += " " + d.sources;
  }
  return out;
}

// A directive the policy lacks is added with default-src's sources, which
// it would otherwise have fallen back to.
Directive& directive_named(std::vector<Directive>& directives, std::string_view name) {
  for (Directive& d : directives) {
    if (d.name == name) return d;
  }
  std::string fallback;
  for (const Directive& d : directives) {
    if (d.name == "default-src") fallback = d.sources;
  }
  return directives.emplace_back(Directive{std::string(name), fallback});
}

void add_source(Directive& directive, std::string_view source) {
  if (!directive.sources.empty()) directive.sources += ' ';
  directive.sources += source;
}

// Replaces each placeholder by its own nonce and allows each in `directive`.
void fill_nonces(std::string& body, std::string_view placeholder, Directive& directive) {
  for (std::size_t at = body.find(placeholder); at != std::string::npos; at = body.find(placeholder, at)) {
    std::string nonce = std::to_string(secure_random_u64());
    body.replace(at, placeholder.size(), nonce);
    at += nonce.size();
    add_source(directive, "'nonce-" + nonce + "'");
  }
}

}  // namespace

PolicedPage police_page(std::string body, std::string_view configured_policy,
                        std::span<const std::string_view> script_hashes) {
  std::vector<Directive> directives = parse(configured_policy);
  if (!script_hashes.empty() || body.find(kScriptNoncePlaceholder) != std::string::npos) {
    Directive& scripts = directive_named(directives, "script-src");
    for (std::string_view hash : script_hashes) add_source(scripts, hash);
    fill_nonces(body, kScriptNoncePlaceholder, scripts);
  }
  if (body.find(kStyleNoncePlaceholder) != std::string::npos) {
    fill_nonces(body, kStyleNoncePlaceholder, directive_named(directives, "style-src"));
  }
  return {std::move(body), join(directives)};
}

}  // namespace quillnest::assets
