#include "convert/text/encoding.hpp"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <array>
#include <memory>
#include <stdexcept>

#include "text/utf8.hpp"

namespace quillnest::convert {

namespace {

// Where the standard's decoders differ from ICU's tables.
enum class Quirk { None, Gb18030, Windows1252 };

struct IcuEncoding {
  std::string_view name;  // the standard's name
  const char* icu;        // ICU's converter
  Quirk quirk = Quirk::None;
};

constexpr IcuEncoding kIcuEncodings[] = {
    {"UTF-8", "UTF-8"},
    {"IBM866", "IBM866"},
    {"ISO-8859-2", "ISO-8859-2"},
    {"ISO-8859-3", "ISO-8859-3"},
    {"ISO-8859-4", "ISO-8859-4"},
    {"ISO-8859-5", "ISO-8859-5"},
    {"ISO-8859-6", "ISO-8859-6"},
    {"ISO-8859-7", "ISO-8859-7"},
    {"ISO-8859-8", "ISO-8859-8"},
    {"ISO-8859-8-I", "ISO-8859-8"},
    {"ISO-8859-10", "ISO-8859-10"},
    {"ISO-8859-13", "ISO-8859-13"},
    {"ISO-8859-14", "ISO-8859-14"},
    {"ISO-8859-15", "ISO-8859-15"},
    {"KOI8-R", "KOI8-R"},
    {"KOI8-U", "KOI8-U"},
    {"macintosh", "macintosh"},
    {"windows-874", "windows-874"},
    {"windows-1250", "windows-1250"},
    {"windows-1251", "windows-1251"},
    {"windows-1252", "windows-1252", Quirk::Windows1252},
    {"windows-1253", "windows-1253"},
    {"windows-1254", "windows-1254"},
    {"windows-1255", "windows-1255"},
    {"windows-1256", "windows-1256"},
    {"windows-1257", "windows-1257"},
    {"windows-1258", "windows-1258"},
    {"x-mac-cyrillic", "x-mac-cyrillic"},
    {"GBK", "gb18030", Quirk::Gb18030},
    {"gb18030", "gb18030", Quirk::Gb18030},
    {"Big5", "Big5-HKSCS"},
    {"EUC-JP", "EUC-JP"},
    {"ISO-2022-JP", "ISO-2022-JP"},
    {"Shift_JIS", "windows-31j"},
    {"EUC-KR", "windows-949"},
    {"UTF-16BE", "UTF-16BE"},
    {"UTF-16LE", "UTF-16LE"},
};

constexpr char16_t kReplacement = u'\uFFFD';

struct CallbackState {
  Quirk quirk;
  bool malformed = false;
};

// Every byte sequence ICU cannot map becomes U+FFFD, except the bytes the
// standard maps where ICU has a gap.
void on_invalid(const void* context, UConverterToUnicodeArgs* args, const char* units, int32_t length,
                UConverterCallbackReason reason, UErrorCode* error) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone
  auto* state = static_cast<CallbackState*>(const_cast<void*>(context));
  *error = U_ZERO_ERROR;
  UChar out = kReplacement;
  auto byte = length == 1 ? static_cast<unsigned char>(units[0]) : 0;
  if (state->quirk == Quirk::Gb18030 && byte == 0x80) {
    out = u'\u20AC';
  } else if (state->quirk == Quirk::Windows1252 &&
             (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D)) {
    out = static_cast<UChar>(byte);
  } else {
    state->malformed = true;
  }
  ucnv_cbToUWriteUChars(args, &out, 1, 0, error);
}

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter open_converter(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  Converter c(ucnv_open(name, &status));
  if (U_FAILURE(status)) throw std::runtime_error(std::string("text converter unavailable: ") + name);
  return c;
}

// The standard's gb18030 index differs from ICU's GB 18030-2005 tables in
// code points that no other byte sequence decodes to, so the decoded text
// is mended afterwards. Each of them lies in U+E000..U+EFFF (lead byte EE).
struct PuaMend {
  char16_t from;
  char32_t to;
};
constexpr PuaMend kGb18030Mends[] = {
    {0xE5E5, 0x3000},                                                                  // 0xA3 0xA0
    {0xE78D, 0xFE10}, {0xE78E, 0xFE12}, {0xE78F, 0xFE11}, {0xE790, 0xFE13},            // 0xA6 0xD9..
    {0xE791, 0xFE14}, {0xE792, 0xFE15}, {0xE793, 0xFE16}, {0xE794, 0xFE17},
    {0xE795, 0xFE18}, {0xE796, 0xFE19},                                                //   .. 0xA6 0xF3
    {0xE81E, 0x9FB4}, {0xE826, 0x9FB5}, {0xE82B, 0x9FB6}, {0xE82C, 0x9FB7},            // 0xFE 0x59..
    {0xE832, 0x9FB8}, {0xE843, 0x9FB9}, {0xE854, 0x9FBA}, {0xE864, 0x9FBB},            //   .. 0xFE 0xA0
};

void mend_gb18030(std::string& text) {
  if (text.find('\xEE') == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\xEE' || i + 2 >= text.size()) {
      out += text[i];
      continue;
    }
    char16_t cp = static_cast<char16_t>(((0xE) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F));
    const PuaMend* mend = nullptr;
    for (const PuaMend& m : kGb18030Mends)
      if (m.from == cp) mend = &m;
    if (!mend) {
      out += text[i];
      continue;
    }
    text::append_utf8(out, mend->to);
    i += 2;
  }
  text.swap(out);
}

// ICU's data leaves ISO-8859-16 out; below 0xA0 it is Latin-1.
constexpr char16_t kIso8859_16High[96] = {
    0x00A0, 0x0104, 0x0105, 0x0141, 0x20AC, 0x201E, 0x0160, 0x00A7, 0x0161, 0x00A9, 0x0218, 0x00AB, 0x0179, 0x00AD,
    0x017A, 0x017B, 0x00B0, 0x00B1, 0x010C, 0x0142, 0x017D, 0x201D, 0x00B6, 0x00B7, 0x017E, 0x010D, 0x0219, 0x00BB,
    0x0152, 0x0153, 0x0178, 0x017C, 0x00C0, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0106, 0x00C6, 0x00C7, 0x00C8, 0x00C9,
    0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x0110, 0x0143, 0x00D2, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x015A,
    0x0170, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x0118, 0x021A, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x0107,
    0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x0111, 0x0144, 0x00F2, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x015B, 0x0171, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0119, 0x021B, 0x00FF,
};

// Single-byte encodings ICU does not carry: each byte one code point.
template <typename Map>
Decoded decode_single_byte(std::string_view bytes, Map map) {
  Decoded out;
  out.text.reserve(bytes.size());
  for (char c : bytes) text::append_utf8(out.text, map(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

Decoded decode(std::string_view bytes, std::string_view encoding) { return TextDecoder(encoding).decode(bytes); }

struct TextDecoder::Icu {
  const IcuEncoding& encoding;
  Converter source;
  Converter target;
  CallbackState state;

  explicit Icu(const IcuEncoding& e)
      : encoding(e), source(open_converter(e.icu)), target(open_converter("UTF-8")), state{e.quirk} {
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(source.get(), on_invalid, &state, nullptr, nullptr, &status);
  }

  Decoded decode(std::string_view bytes) {
    state.malformed = false;
    Decoded out;
    out.text.resize(bytes.size() + bytes.size() / 2 + 16);
    std::array<UChar, 4096> pivot;
    UChar* pivot_source = pivot.data();
    UChar* pivot_target = pivot.data();
    const char* in = bytes.data();
    size_t written = 0;
    bool reset = true;
    UErrorCode status = U_ZERO_ERROR;
    for (;;) {
      char* dest = out.text.data() + written;
      status = U_ZERO_ERROR;
      ucnv_convertEx(target.get(), source.get(), &dest, out.text.data() + out.text.size(), &in,
                     bytes.data() + bytes.size(), pivot.data(), &pivot_source, &pivot_target,
                     pivot.data() + pivot.size(), reset, true, &status);
      reset = false;
      written = static_cast<size_t>(dest - out.text.data());
      if (status != U_BUFFER_OVERFLOW_ERROR) break;
      out.text.resize(out.text.size() * 2);
    }
    if (U_FAILURE(status)) throw std::runtime_error(std::string("text conversion failed: ") + u_errorName(status));
    out.text.resize(written);
    out.malformed = state.malformed;
    if (encoding.quirk == Quirk::Gb18030) mend_gb18030(out.text);
    return out;
  }
};

TextDecoder::TextDecoder(std::string_view encoding) {
  for (std::string_view own : {"replacement", "x-user-defined", "ISO-8859-16"}) {
    if (encoding != own) continue;
    encoding_ = own;
    return;
  }
  for (const IcuEncoding& e : kIcuEncodings) {
    if (e.name != encoding) continue;
    encoding_ = e.name;
    icu_ = std::make_unique<Icu>(e);
    return;
  }
  throw std::invalid_argument("unknown encoding: " + std::string(encoding));
}

TextDecoder::~TextDecoder() = default;
TextDecoder::TextDecoder(TextDecoder&&) noexcept = default;
TextDecoder& TextDecoder::operator=(TextDecoder&&) noexcept = default;

Decoded TextDecoder::decode(std::string_view bytes) {
  if (icu_) return icu_->decode(bytes);
  if (encoding_ == "replacement") {
    // The standard's answer for encodings that are unsafe to decode.
    if (bytes.empty()) return {};
    return {"\xEF\xBF\xBD", true};
  }
  if (encoding_ == "x-user-defined")
    return decode_single_byte(bytes, [](unsigned char b) -> char32_t { return b < 0x80 ? b : 0xF780 + b - 0x80; });
  return decode_single_byte(bytes, [](unsigned char b) -> char32_t { return b < 0xA0 ? b : kIso8859_16High[b - 0xA0]; });
}

std::string decode_utf8_lossy(std::string_view bytes) { return decode(bytes, "UTF-8").text; }

std::optional<ByteOrderMark> sniff_byte_order_mark(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return ByteOrderMark{"UTF-8", 3};
  if (bytes.starts_with("\xFF\xFE")) return ByteOrderMark{"UTF-16LE", 2};
  if (bytes.starts_with("\xFE\xFF")) return ByteOrderMark{"UTF-16BE", 2};
  return std::nullopt;
}

std::string decode_plain_text(std::string_view bytes) {
  if (auto bom = sniff_byte_order_mark(bytes)) return decode(bytes.substr(bom->length), bom->encoding).text;
  Decoded utf8 = decode(bytes, "UTF-8");
  if (!utf8.malformed) return std::move(utf8.text);
  Decoded gbk = decode(bytes, "GBK");
  return gbk.malformed ? std::move(utf8.text) : std::move(gbk.text);
}

}  // namespace quillnest::convert
