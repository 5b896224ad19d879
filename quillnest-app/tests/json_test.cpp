/*
 * Checks the JSON parser, the writer, the ASCII form and the typed decoding against exact values
 * and error texts. parse turns text into a Value or throws ParseError with a position; to_string
 * and quote write text again. measure_ascii_form gives the size of the buffer that
 * write_ascii_form then fills. The expect_ functions and RecordFields read a parsed Value as a
 * wanted type and throw DecodeError when it does not fit. The messages are part of what is tested,
 * so a change in wording or in column counting fails here.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "json/ascii_form.hpp"
#include "json/decode.hpp"
#include "json/json.hpp"

namespace quillnest::json {
namespace {

// An Object is a list of pairs in the order of the text, so "b" may stand in it twice. The parser
// does not object to that; RecordFields does, for the fields it knows.
TEST(JsonParse, AcceptsValuesAndKeepsMemberOrderAndDuplicates) {
  Value v = parse(" {\"b\":1,\"a\":[true,null,-2,1.5,\"x\"],\"b\":2}\r\n");
  const Object& o = *v.as_object();
  ASSERT_EQ(o.size(), 3u);
  EXPECT_EQ(o[0].first, "b");
  EXPECT_EQ(o[2].first, "b");
  EXPECT_EQ(to_string(v), "{\"b\":1,\"a\":[true,null,-2,1.5,\"x\"],\"b\":2}");
}

// The type follows from the digits. 2^64 - 1 still fits the unsigned type and one more becomes a
// double; negative whole numbers are signed down to -2^63; an exponent makes a double even of a
// whole number such as 1e2.
TEST(JsonParse, NumberForms) {
  EXPECT_TRUE(std::holds_alternative<std::uint64_t>(parse("18446744073709551615").data));
  EXPECT_TRUE(std::holds_alternative<std::int64_t>(parse("-9223372036854775808").data));
  EXPECT_TRUE(std::holds_alternative<double>(parse("18446744073709551616").data));
  EXPECT_TRUE(std::holds_alternative<double>(parse("1e2").data));
}

// A number too small for a double reads as zero (RFC 8259 leaves the range
// to the reader); one too large stays refused.
TEST(JsonParse, NumbersBelowTheSmallestDoubleReadAsZero) {
  // Below the range without any exponent: 400 zeros after the point and then a 1, which is 1e-401.
  const std::string tiny_fraction = "0." + std::string(400, '0') + "1";
  for (const std::string& text :
       std::vector<std::string>{"1e-400", "-1e-400", "2.5E-99999999999999999999", tiny_fraction, "[1e-400]"}) {
    Value v = parse(text);
    const Value& number = v.is_array() ? v.as_array()->front() : v;
    ASSERT_TRUE(std::holds_alternative<double>(number.data)) << text;
    EXPECT_EQ(std::get<double>(number.data), 0.0) << text;
    // -0.0 equals 0.0, so the comparison above cannot see a lost minus sign; the sign bit can.
    EXPECT_EQ(std::signbit(std::get<double>(number.data)), text.starts_with('-')) << text;
  }
  // The value as a whole decides, not the digits or the exponent alone: 1 with 400 zeros and e-10
  // is 1e390, and 0.1e401 is 1e400, both beyond a double.
  for (const std::string& text : std::vector<std::string>{"-1e400", "1" + std::string(400, '0') + "e-10", "0.1e401"})
    EXPECT_THROW(parse(text), ParseError) << text;
  // The smallest double above zero must survive and not be rounded away with the numbers below it.
  EXPECT_EQ(std::get<double>(parse("4.9e-324").data), 4.9e-324);
}

TEST(JsonParse, StringEscapes) {
  EXPECT_EQ(*parse(R"("a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00")").as_string(),
            "a\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80");
}

TEST(JsonParse, RefusesMalformedText) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Columns count from 1 and name the offending byte: in {"a":1,} the brace after the comma is the
  // eighth. When the text ends too soon the column is the number of bytes read, so 0 for empty
  // text and 3 for "tru". A number out of range is reported at its first digit and a lone
  // surrogate at its backslash.
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"\"\\ud800\"", "lone leading surrogate in hex escape at line 1 column 2"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 2"},
      {"\"\\udc00\"", "lone trailing surrogate in hex escape at line 1 column 2"},
      {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 2"},
      {"01", "invalid number at line 1 column 2"},
      {"1e999", "number out of range at line 1 column 1"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
  };
  for (const Case& c : cases) {
    try {
      parse(c.text);
      // Without this, text that parse wrongly accepts would pass unnoticed, as the only comparison
      // sits in the handler.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ParseError& e) {
      EXPECT_EQ(std::string(e.what()), c.error) << c.text;
    }
  }
}

// Strings are searched many bytes at a time: every piece that ends or
// interrupts a plain run is tried at each offset across several chunk
// widths, with runs of each length after it, behind a plain start and
// behind an escape. Errors name the piece's own column.
TEST(JsonParse, StringPiecesAtEveryOffset) {
  // An empty error marks a piece that must be accepted; value is compared only in that case.
  struct Piece {
    std::string text;
    std::string value;  // empty with an error
    std::string error;
  };
  const std::string control = "control character (\\u0000-\\u001F) found while parsing a string";
  const std::string invalid = "invalid unicode code point";
  const Piece pieces[] = {
      {"\\n", "\n", ""},
      {"\\\"", "\"", ""},
      {"\\\\", "\\", ""},
      {"\\u00e9", "é", ""},
      {"\\ud83d\\ude00", "😀", ""},
      {"é", "é", ""},
      {"中", "中", ""},
      {"😀", "😀", ""},
      {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf", ""},  // U+10FFFF
      {" ", " ", ""},
      {"\x7f", "\x7f", ""},
      {std::string(1, '\0'), "", control},
      {"\x01", "", control},
      {"\x1f", "", control},
      {"\x80", "", invalid},          // a lone continuation byte
      {"\xc0\xaf", "", invalid},      // overlong "/"
      {"\xc1\xbf", "", invalid},
      {"\xe0\x9f\xbf", "", invalid},  // overlong, three bytes
      {"\xf0\x8f\xbf\xbf", "", invalid},
      {"\xf5\x80\x80\x80", "", invalid},
      {"\xe4\xb8", "", invalid},      // cut short before the next plain byte
      {"\xed\xa0\x80", "", invalid},  // a surrogate
      {"\xf4\x90\x80\x80", "", invalid},
      {"\xff", "", invalid},
  };
  // The escape takes two bytes of text but gives one of value, so text and result are no longer in
  // step when the run of 'a' begins.
  const std::pair<std::string, std::string> starts[] = {{"", ""}, {"\\t", "\t"}};
  for (const auto& [start, start_value] : starts) {
    for (size_t offset = 0; offset <= 140; ++offset) {
      // With a tail of 0 the closing quote follows the piece directly, so a character cut short
      // meets the quote there and a plain 'b' in the other rounds.
      for (size_t tail : {0, 1, 15, 33, 130}) {
        for (const Piece& piece : pieces) {
          const std::string head = start + std::string(offset, 'a');
          const std::string text = "\"" + head + piece.text + std::string(tail, 'b') + "\"";
          SCOPED_TRACE(::testing::Message() << "start " << start.size() << " offset " << offset << " tail " << tail
                                          << " piece " << ::testing::PrintToString(piece.text));
          if (piece.error.empty()) {
            EXPECT_EQ(*parse(text).as_string(), start_value + std::string(offset, 'a') + piece.value +
                                                    std::string(tail, 'b'));
            continue;
          }
          try {
            parse(text);
            ADD_FAILURE() << "accepted";
          } catch (const ParseError& e) {
            // One is added for the opening quote and one because columns start at 1. With the \t
            // start and offset 3, head is 5 bytes and the piece stands at column 7.
            EXPECT_EQ(std::string(e.what()), piece.error + " at line 1 column " + std::to_string(head.size() + 2));
          }
        }
      }
      // The same starts without a closing quote: the end of the text must be noticed at each
      // offset, and the column is then the full length.
      const std::string open = "\"" + start + std::string(offset, 'a');
      try {
        parse(open);
        ADD_FAILURE() << "accepted " << open;
      } catch (const ParseError& e) {
        EXPECT_EQ(std::string(e.what()), "EOF while parsing a string at line 1 column " + std::to_string(open.size()));
      }
    }
  }
}

TEST(JsonParse, LongStrings) {
  const std::string mib(1 << 20, 'x');
  std::string chinese;
  // Every seventh step adds two plain bytes instead of a three-byte character, a cycle of 20
  // bytes, so the characters keep shifting against any block of 8, 16 or 32 bytes.
  for (int i = 0; i < 100000; ++i) chinese += i % 7 ? "中" : "a ";
  EXPECT_EQ(*parse("\"" + mib + "\"").as_string(), mib);
  EXPECT_EQ(*parse("\"" + mib + "\\n" + mib + "\"").as_string(), mib + "\n" + mib);
  EXPECT_EQ(*parse("[\"" + chinese + "\\\"\",\"" + mib + "\"]").as_array()->at(0).as_string(), chinese + "\"");
  // Member names take the same long path as string values.
  EXPECT_EQ(parse("{\"" + mib + "\":1}").as_object()->at(0).first, mib);
  for (const std::string& bad : {std::string("\x02"), std::string("\xe4\xb8")}) {
    try {
      parse("\"" + chinese + mib + bad + "\"");
      ADD_FAILURE() << "accepted";
    } catch (const ParseError& e) {
      // Columns count bytes and not characters, so chinese.size() enters with three for each 中.
      EXPECT_TRUE(std::string(e.what()).ends_with(" at line 1 column " +
                                                  std::to_string(chinese.size() + mib.size() + 2)))
          << e.what();
    }
  }
}

TEST(JsonParse, RefusesDeepNestingWithoutCrashing) {
  // A parser that calls itself for each bracket without a limit would run out of stack here; the
  // nesting must end in an ordinary ParseError.
  std::string deep(100000, '[');
  EXPECT_THROW(parse(deep), ParseError);
}

TEST(JsonWrite, EscapesOnlyWhatJsonNeeds) {
  EXPECT_EQ(quote("a\"b\\c\n\x01/é"), "\"a\\\"b\\\\c\\n\\u0001/é\"");
}

// Long stretches are passed eight bytes at a time: an escape is found
// wherever it falls in a word, and so is the end of the text.
TEST(JsonWrite, EscapesWhereverACharacterFallsInALongString) {
  // Lengths up to 24 cover three full words of eight and each remainder between them.
  for (std::size_t length = 1; length <= 24; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (char c : {'"', '\\', '\n', '\x01', '\x1f', '\x7f'}) {
        std::string s(length, 'a');
        s[at] = c;
        // 0x7F is in the list because it must not be escaped: JSON asks that only of the quote,
        // the backslash and characters below 0x20.
        const std::string escaped = c == '"' ? "\\\"" : c == '\\' ? "\\\\" : c == '\n' ? "\\n"
                                    : c == '\x01' ? "\\u0001" : c == '\x1f' ? "\\u001f" : "\x7f";
        EXPECT_EQ(quote(s), "\"" + std::string(at, 'a') + escaped + std::string(length - at - 1, 'a') + "\"")
            << length << " " << at << " " << int(c);
      }
    }
  }
}

TEST(JsonAsciiForm, ReadsBackAsTheSameValueInAsciiAlone) {
  const struct {
    const char* json;
    const char* ascii;
    std::size_t utf16_length;
  } cases[] = {
      {"{\"a\":[1,\"x\"]}", "{\"a\":[1,\"x\"]}", 13},
      {"\"é中😀\\u00e9\"", "\"\\u00e9\\u4e2d\\ud83d\\ude00\\u00e9\"", 12},
      {"{\"\u2028k\":\"long ascii run before the end 中\"}", "{\"\\u2028k\":\"long ascii run before the end \\u4e2d\"}", 40},
      {"", "", 0},
  };
  for (const auto& c : cases) {
    std::optional<AsciiForm> form = measure_ascii_form(c.json);
    ASSERT_TRUE(form) << c.json;
    EXPECT_EQ(form->utf16_length, c.utf16_length) << c.json;
    // write_ascii_form is given no size, so the buffer must be exactly what was measured. The '?'
    // filler makes bytes that were never written show up in the comparison.
    std::string out(form->size, '?');
    write_ascii_form(out.data(), c.json);
    EXPECT_EQ(out, c.ascii);
    // Empty text has an ASCII form but is not JSON, so it cannot be parsed back.
    if (*c.json) {
      EXPECT_EQ(to_string(parse(out)), to_string(parse(c.json))) << c.json;
    }
  }
  // Text that is not valid UTF-8 gets no measurement, so a caller has to test the result before it
  // makes a buffer.
  EXPECT_FALSE(measure_ascii_form("\"\xff\""));
  EXPECT_FALSE(measure_ascii_form("\"\xed\xa0\x80\"")) << "an encoded surrogate";
}

TEST(JsonDecode, InvalidTypeTexts) {
  struct Case {
    const char* json;
    const char* text;
  };
  const Case cases[] = {
      {"5", "invalid type: integer `5`, expected a string"},
      {"-5", "invalid type: integer `-5`, expected a string"},
      {"1.5", "invalid type: floating point `1.5`, expected a string"},
      {"true", "invalid type: boolean `true`, expected a string"},
      {"null", "invalid type: null, expected a string"},
      {"[]", "invalid type: sequence, expected a string"},
      {"{}", "invalid type: map, expected a string"},
  };
  for (const Case& c : cases) {
    try {
      expect_string(parse(c.json));
      ADD_FAILURE() << c.json;
    } catch (const DecodeError& e) {
      EXPECT_EQ(std::string(e.what()), c.text);
    }
  }
  try {
    expect_bool(parse("\"yes\""));
  } catch (const DecodeError& e) {
    EXPECT_STREQ(e.what(), "invalid type: string \"yes\", expected a boolean");
  }
}

TEST(JsonDecode, AStringInAnErrorIsCutAfter200Characters) {
  std::string escaped_breaks;  // the cut comes before the escaping
  for (int i = 0; i < 50; ++i) escaped_breaks += "\\n";
  std::string chinese;
  for (int i = 0; i < 300; ++i) chinese += "字";
  // The limit counts characters, not bytes: 200 of 字 are 600 bytes. Exactly 200 get no ellipsis.
  // In the third row 150 letters and 50 line breaks make up the 200, and each break then takes two
  // characters in the message.
  const std::pair<std::string, std::string> cases[] = {
      {std::string(200, 'x'), std::string(200, 'x')},
      {std::string(100000, 'x'), std::string(200, 'x') + "…"},
      {std::string(150, 'a') + std::string(100, '\n'), std::string(150, 'a') + escaped_breaks + "…"},
      {chinese, chinese.substr(0, 600) + "…"},
  };
  for (const auto& [value, shown] : cases) {
    try {
      expect_bool(Value(value));
      ADD_FAILURE() << value.size();
    } catch (const DecodeError& e) {
      EXPECT_EQ(std::string(e.what()), "invalid type: string \"" + shown + "\", expected a boolean") << value.size();
    }
  }
}

TEST(JsonDecode, IntegerRanges) {
  // 4294967295 is 2^32 - 1, the last value that fits; the next one must throw and not wrap to 0.
  EXPECT_EQ(expect_u32(parse("4294967295")), 4294967295u);
  EXPECT_THROW(expect_u32(parse("4294967296")), DecodeError);
  try {
    expect_u32(parse("-1"));
  } catch (const DecodeError& e) {
    EXPECT_STREQ(e.what(), "invalid value: integer `-1`, expected u32");
  }
}

TEST(JsonDecode, RecordFields) {
  Value ok = parse("{\"path\":\"/w\",\"extra\":1,\"version\":1}");
  // The list of names sets the indexes: version is 0 and path is 1, though the text has them the
  // other way round. The unknown member "extra" is ignored.
  RecordFields f(ok, "struct WorkspaceConfig", {"version", "path"});
  EXPECT_EQ(expect_u32(f.required(0)), 1u);
  EXPECT_EQ(expect_string(f.required(1)), "/w");

  Value dup = parse("{\"path\":\"/a\",\"path\":\"/b\"}");
  try {
    // A repeated field is refused by the constructor, before any field is asked for.
    RecordFields d(dup, "struct WorkspaceConfig", {"version", "path"});
    ADD_FAILURE();
  } catch (const DecodeError& e) {
    EXPECT_STREQ(e.what(), "duplicate field `path`");
  }

  Value missing = parse("{\"path\":\"/a\"}");
  RecordFields m(missing, "struct WorkspaceConfig", {"version", "path"});
  try {
    // A missing field is no error at construction; it becomes one only when it is asked for as
    // required.
    m.required(0);
    ADD_FAILURE();
  } catch (const DecodeError& e) {
    EXPECT_STREQ(e.what(), "missing field `version`");
  }

  Value seq = parse("[true,{}]");
  // An array is read by position: true is enabled and {} is offsets. Nothing stands at index 2, so
  // get returns null for legacy where required would throw.
  RecordFields s(seq, "struct AgentStore", {"enabled", "offsets", "legacy"});
  EXPECT_TRUE(expect_bool(s.required(0)));
  EXPECT_EQ(s.get(2), nullptr);

  Value str = parse("\"x\"");
  try {
    // Only a map or a sequence can hold fields. For any other value the constructor throws, and
    // the label passed in becomes the expected part of the message.
    RecordFields bad(str, "struct AgentStore", {"enabled"});
    ADD_FAILURE();
  } catch (const DecodeError& e) {
    EXPECT_STREQ(e.what(), "invalid type: string \"x\", expected struct AgentStore");
  }
}

}  // namespace
}  // namespace quillnest::json
