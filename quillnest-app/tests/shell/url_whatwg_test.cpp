/*
 * Checks the URL parser against a JSON table of inputs with known results. Each entry gives an
 * input and perhaps a base, and either is marked as a failure or lists the expected components.
 * Small helpers turn the parser's optional fields into the strings the table uses.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "json/json.hpp"
#include "url/url.hpp"

namespace quillnest::url {
namespace {

// The components as the WHATWG URL API shows them.
std::string search(const Url& u) { return u.query && !u.query->empty() ? "?" + *u.query : ""; }
// An absent fragment and an empty one both become "", so only the href comparison can tell "x"
// from "x#".
std::string hash(const Url& u) { return u.fragment && !u.fragment->empty() ? "#" + *u.fragment : ""; }
std::string port(const Url& u) { return u.port ? std::to_string(*u.port) : ""; }

json::Value load_cases() {
  std::ifstream in(std::filesystem::path(QUILLNEST_SHELL_TESTS_DIR) / "url_cases.json", std::ios::binary);
  return json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
}

// The key must exist and hold a string, as neither pointer is checked. The result refers into the
// table, which has to outlive it.
const std::string& field(const json::Value& c, std::string_view key) { return *c.find(key)->as_string(); }

// Every case of the table produced by a reference implementation.
TEST(UrlWhatwg, AgreesWithTheReferenceTable) {
  json::Value table = load_cases();
  const json::Array& cases = *table.find("cases")->as_array();
  // Guards against an empty or shortened table, with which the loop would pass while testing
  // little.
  ASSERT_GT(cases.size(), 300u);
  for (const json::Value& c : cases) {
    const std::string& input = field(c, "input");
    std::string where = json::quote(input);
    std::optional<Url> base;
    if (c.find("base")) {
      // Parsed outside the try blocks, so a base that is refused ends the test instead of counting
      // as an expected failure.
      base = parse(field(c, "base"));
      where += " against " + json::quote(field(c, "base"));
    }
    // The key's presence decides; its value is not read.
    if (c.find("failure")) {
      try {
        Url u = parse(input, base ? &*base : nullptr);
        ADD_FAILURE() << where << " should fail, parsed as " << u.href();
      } catch (const ParseError&) {
      }
      continue;
    }
    try {
      Url u = parse(input, base ? &*base : nullptr);
      EXPECT_EQ(u.href(), field(c, "href")) << where;
      // The parser stores the scheme without the colon that the table's protocol includes.
      EXPECT_EQ(u.scheme + ":", field(c, "protocol")) << where;
      EXPECT_EQ(u.username, field(c, "username")) << where;
      EXPECT_EQ(u.password, field(c, "password")) << where;
      // No host and an empty host look the same here.
      EXPECT_EQ(u.host.value_or(""), field(c, "hostname")) << where;
      EXPECT_EQ(port(u), field(c, "port")) << where;
      EXPECT_EQ(u.pathname(), field(c, "pathname")) << where;
      EXPECT_EQ(search(u), field(c, "search")) << where;
      EXPECT_EQ(hash(u), field(c, "hash")) << where;
    } catch (const ParseError& e) {
      ADD_FAILURE() << where << " failed with \"" << e.what() << "\", expected " << field(c, "href");
    }
  }
}

}  // namespace
}  // namespace quillnest::url
