#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "json/json.hpp"
#include "json/page_form.hpp"

namespace quillnest::json {
namespace {

// The strings the page is handed: the JSON, then each segment (in UTF-8).
std::vector<std::string> page_strings(std::string_view json) {
  const PageForm form = plan_page_form(json);
  std::string out(form.size, '?');
  write_page_form(out.data(), json, form);
  std::size_t at = form.size;
  for (std::size_t bytes : form.segments) at -= bytes;
  std::vector<std::string> strings{out.substr(0, at)};
  for (std::size_t bytes : form.segments) {
    strings.push_back(out.substr(at, bytes));
    at += bytes;
  }
  return strings;
}

std::u16string utf16(std::string_view utf8) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? b : b & (0xFF >> (n + 1));
    for (std::size_t k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += n;
  }
  return out;
}

// A JSON string literal of UTF-16 text that holds no lone surrogate.
std::string literal(std::u16string_view s) {
  std::string out = "\"";
  for (char16_t c : s) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
    out += escape;
  }
  return out + "\"";
}

// What the page's bridge makes of them: the set-apart strings put back in
// place of their stand-ins.
Value read_back(const std::vector<std::string>& strings) {
  std::vector<std::u16string> segments;
  for (std::size_t i = 1; i < strings.size(); ++i) segments.push_back(utf16(strings[i]));
  Value root = parse(strings[0]);
  std::vector<Value*> pending{&root};
  while (!pending.empty()) {
    Value* v = pending.back();
    pending.pop_back();
    if (const std::string* s = v->as_string(); s && s->starts_with('\0')) {
      std::size_t segment = 0, at = 0, n = 0;
      EXPECT_EQ(std::sscanf(s->c_str() + 1, "%zu,%zu,%zu", &segment, &at, &n), 3) << *s;
      if (segment >= segments.size()) return Value("no such segment");
      *v = parse(literal(std::u16string_view(segments[segment]).substr(at, n)));
    } else if (Array* a = v->as_array()) {
      for (Value& e : *a) pending.push_back(&e);
    } else if (Object* o = v->as_object()) {
      for (Member& m : *o) pending.push_back(&m.second);
    }
  }
  return root;
}

std::string padded(std::string_view value, std::size_t n) {
  std::string out;
  while (out.size() < n) out += value;
  return out;
}

// A text long enough to splice around `json`: a filler member after it.
std::string long_text(const std::string& json) {
  return "[" + json + ",\"" + std::string(kSpliceFrom, 'f') + "\"]";
}

bool is_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

TEST(PageForm, SetsLongStringsApartAndReadsBackAsTheSameValue) {
  const std::string escapes = "\\\"\\\\\\/\\b\\f\\n\\r\\t\\u0041\\u001f\\u007f\\u0000";
  const std::string ascii = padded("<span class=\\\"tok-a\\\">x</span>" + escapes, kSetApartFrom);
  const std::string wide = padded("中文 é 😀 \\u00e9\\ud83d\\ude00" + escapes, kSetApartFrom);
  std::string many = "[";
  for (int i = 0; i < 3000; ++i) many += "\"" + ascii + "\",\"" + wide + "\",";
  many += "0]";
  const std::string cases[] = {
      // values in arrays and objects, one of them a key "__proto__", nested
      "{\"blocks\":[{\"id\":1,\"html\":\"" + ascii + "\"},{\"id\":2,\"html\":\"" + wide + "\"}],\"__proto__\":\"" +
          ascii + "\"}",
      // a long key stays in the JSON, its value is set apart; space around the colon
      "{\"" + ascii + "\" :\t\"" + ascii + "\", \"键" + wide + "\"\n:\n\"" + wide + "\"}",
      // a string one byte too short stays; U+0000 at the start of a key is no stand-in
      "[\"" + std::string(kSetApartFrom - 1, 's') + "\",{\"\\u0000k\":\"" + ascii + "\"}]",
      // strings enough for many segments of each kind
      many,
  };
  for (const std::string& json : cases) {
    const std::string text = long_text(json);
    const PageForm form = plan_page_form(text);
    EXPECT_FALSE(form.pieces.empty()) << json.substr(0, 80);
    const std::vector<std::string> strings = page_strings(text);
    EXPECT_EQ(to_string(read_back(strings)), to_string(parse(text))) << json.substr(0, 80);
    EXPECT_TRUE(is_ascii(strings[0])) << "the JSON holds one byte a character";
    bool seen_wide = false;
    for (std::size_t i = 1; i < strings.size(); ++i) {
      EXPECT_FALSE(seen_wide && is_ascii(strings[i])) << "the segments in ASCII come first";
      seen_wide = seen_wide || !is_ascii(strings[i]);
      if (strings[i].size() > kSegmentBytes) {
        EXPECT_EQ(std::count_if(form.pieces.begin(), form.pieces.end(),
                                [&](const PageForm::Piece& p) { return p.segment == i - 1; }),
                  1)
            << "only a string of its own makes a segment longer";
      }
    }
    EXPECT_TRUE(seen_wide || json.find("中") == std::string::npos) << "strings past ASCII are set apart too";
  }
  const std::vector<std::string> segmented = page_strings(long_text(many));
  EXPECT_GE(segmented.size(), 5u) << "several segments of each kind";
  // The lone long value is the whole text.
  const std::string lone = "\"" + padded("a\\nb", kSpliceFrom) + "\"";
  EXPECT_EQ(page_strings(lone).size(), 2u);
  EXPECT_EQ(to_string(read_back(page_strings(lone))), to_string(parse(lone)));
}

TEST(PageForm, SetsNothingApartWhereTheTextIsShortOrAStringCouldReadAsAStandIn) {
  const std::string ascii(kSetApartFrom, 'a');
  const std::string kept[] = {
      "[\"" + ascii + "\"]",                                  // short
      long_text("[\"\\u0000\",\"" + ascii + "\"]"),          // a value that begins with U+0000
      long_text("[\"" + ascii + "\",\"broken"),               // an unterminated string
      long_text("[\"" + ascii + "\",\"\xff\"]"),              // invalid UTF-8
      long_text("[\"" + ascii + "\",\"raw\ncontrol\"]"),      // a control character
  };
  for (const std::string& text : kept) {
    const PageForm form = plan_page_form(text);
    EXPECT_TRUE(form.pieces.empty()) << text.substr(0, 40);
    EXPECT_TRUE(form.segments.empty());
  }
  // A lone surrogate, which UTF-8 cannot carry, keeps its string in the JSON.
  const std::string lone_surrogate = long_text("[\"" + padded("x\\ud800", kSetApartFrom) + "\"]");
  EXPECT_EQ(plan_page_form(lone_surrogate).pieces.size(), 1u) << "only the filler";
  // Short JSON with characters past ASCII still takes its ASCII form.
  EXPECT_EQ(page_strings("[\"中\"]"), std::vector<std::string>{"[\"\\u4e2d\"]"});
  EXPECT_EQ(page_strings("[\"\xff\"]"), std::vector<std::string>{"[\"\xff\"]"});
  EXPECT_EQ(as_is("not json").size, 8u);
}

}  // namespace
}  // namespace quillnest::json
