/*
 * Pins down the text form of the agent store: what the decoder accepts, the exact message for what
 * it refuses, and the compact text the encoder writes. Decoding is checked with tables of input
 * and result, where the failing text is printed with the mismatch. The last test joins both
 * directions by decoding what was just encoded. Stores already on disk depend on these forms, so a
 * changed expectation here means that existing files read differently.
 */
#include "agent/agent_store_json.hpp"

#include <gtest/gtest.h>

namespace quillnest::agent {
namespace {

// The array form gives the fields by position: enabled, offsets, legacy. In both forms legacy may
// be left out and then comes back empty, while its duplicates are kept in order.
TEST(AgentStoreDecode, AcceptsTheObjectAndTheArrayForm) {
  struct Case {
    std::string_view text;
    bool enabled;
    decltype(AgentStore::offsets) offsets;
    std::vector<std::string> legacy;
  };
  // The offset 18446744073709551615 is the largest unsigned 64-bit value, so it would not survive
  // a detour through a signed or floating type.
  const Case cases[] = {
      {R"({"enabled":true,"offsets":{"/h/.claude/projects/a.jsonl":48213},"legacy":["/h/b.jsonl","/h/b.jsonl"]})",
       true,
       {{"/h/.claude/projects/a.jsonl", 48213}},
       {"/h/b.jsonl", "/h/b.jsonl"}},
      {" {\"offsets\":{},\"enabled\":false}\r\n\t", false, {}, {}},
      // Unknown keys are skipped whatever they hold; a doubled offsets key keeps its last value.
      {R"({"extra":[1,{"z":null}],"enabled":true,"offsets":{"a":1,"a":18446744073709551615}})",
       true,
       {{"a", 18446744073709551615u}},
       {}},
      {R"([true,{"a":3}])", true, {{"a", 3}}, {}},
      {R"([false,{},["x"]])", false, {}, {"x"}},
  };
  for (const Case& c : cases) {
    AgentStore s = decode_agent_store(c.text);
    EXPECT_EQ(s.enabled, c.enabled) << c.text;
    EXPECT_EQ(s.offsets, c.offsets) << c.text;
    EXPECT_EQ(s.legacy, c.legacy) << c.text;
  }
}

TEST(AgentStoreDecode, RefusesWithTheReadersMessage) {
  struct Case {
    std::string_view text;
    std::string_view error;
  };
  // Syntax errors carry a position, errors about fields and types do not. Columns count from 1 and
  // 0 means that nothing was read on that line: in the trailing characters case the object fills
  // columns 1 to 29, the blank is 30 and the x is 31. A byte order mark is not skipped, and 1e2 is
  // refused as a float although its value is whole.
  const Case cases[] = {
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {" \n", "EOF while parsing a value at line 2 column 0"},
      {"\xEF\xBB\xBF{\"enabled\":true,\"offsets\":{}}", "expected value at line 1 column 1"},
      {R"({"enabled":true,"offsets":{}} x)", "trailing characters at line 1 column 31"},
      {R"({"enabled":true})", "missing field `offsets`"},
      {R"({"offsets":{}})", "missing field `enabled`"},
      {R"({"enabled":true,"enabled":false,"offsets":{}})", "duplicate field `enabled`"},
      {R"({"enabled":"yes","offsets":{}})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"enabled":true,"offsets":[]})", "invalid type: sequence, expected a map"},
      {R"({"enabled":true,"offsets":{"a":-1}})", "invalid value: integer `-1`, expected u64"},
      {R"({"enabled":true,"offsets":{"a":1.5}})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"enabled":true,"offsets":{"a":1e2}})", "invalid type: floating point `100.0`, expected u64"},
      {R"({"enabled":true,"offsets":{},"legacy":null})", "invalid type: null, expected a sequence"},
      {R"({"enabled":true,"offsets":{},"legacy":[1]})", "invalid type: integer `1`, expected a string"},
      {R"("x")", "invalid type: string \"x\", expected struct AgentStore"},
      {"null", "invalid type: null, expected struct AgentStore"},
      {"7", "invalid type: integer `7`, expected struct AgentStore"},
      {"[]", "invalid length 0, expected struct AgentStore with 3 elements"},
      {"[true]", "invalid length 1, expected struct AgentStore with 3 elements"},
      {"[true,{},[],1]", "invalid length 4, expected fewer elements in array"},
  };
  for (const Case& c : cases) {
    try {
      decode_agent_store(c.text);
      // Reached only when nothing was thrown; the loop still goes on to the remaining cases.
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const std::runtime_error& e) {
      // The error is a string_view, so this compares the characters of the message and not two
      // pointers.
      EXPECT_EQ(e.what(), c.error) << c.text;
    }
  }
}

TEST(AgentStoreEncode, WritesTheCompactFormThatReadsBack) {
  EXPECT_EQ(encode_agent_store({}), R"({"enabled":false,"offsets":{},"legacy":[]})");
  // The keys hold a quote, a control byte and a backslash, the characters that JSON requires to be
  // escaped. The repeated legacy entry shows that the list is not reduced to distinct names.
  AgentStore store{
      true, {{"/h/.claude/projects/a \"q\".jsonl", 48213}, {"/h/\x01\\b.jsonl", 0}}, {"/h/x.jsonl", "/h/x.jsonl"}};
  std::string text = encode_agent_store(store);
  // The offsets come in the map's order, which is not fixed.
  std::string one = R"("/h/\u0001\\b.jsonl":0)", other = R"("/h/.claude/projects/a \"q\".jsonl":48213)";
  EXPECT_TRUE(
      text == R"({"enabled":true,"offsets":{)" + one + "," + other + R"(},"legacy":["/h/x.jsonl","/h/x.jsonl"]})" ||
      text == R"({"enabled":true,"offsets":{)" + other + "," + one + R"(},"legacy":["/h/x.jsonl","/h/x.jsonl"]})")
      << text;
  // Reading back does not depend on the order of the offsets, so one comparison serves both texts
  // accepted above.
  AgentStore back = decode_agent_store(text);
  EXPECT_EQ(back.enabled, store.enabled);
  EXPECT_EQ(back.offsets, store.offsets);
  EXPECT_EQ(back.legacy, store.legacy);
}

}  // namespace
}  // namespace quillnest::agent
