#include "convert/ooxml/number_format.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace quillnest::convert {

namespace {

enum class Kind { Literal, Digit, Point, Comma, Percent, Exponent, Text, Year, Month, Day, Hour, Minute, Second,
                  AmPm, ElapsedHour, ElapsedMinute, ElapsedSecond };

struct Token {
  Kind kind;
  std::string text;  // literal text; the placeholder ('0', '#', '?'); the AM/PM form; the exponent sign
  int length = 1;    // of date parts: "yyyy" is 4
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// The sections of a code, split at ";" outside quotes, escapes and brackets.
std::vector<std::string_view> sections(std::string_view code) {
  std::vector<std::string_view> out;
  size_t start = 0;
  bool quoted = false;
  int bracket = 0;
  for (size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    if (quoted) {
      if (c == '"') quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;
    } else if (c == '[') {
      ++bracket;
    } else if (c == ']') {
      bracket = std::max(0, bracket - 1);
    } else if (c == ';' && bracket == 0) {
      out.push_back(code.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(code.substr(start));
  return out;
}

std::vector<Token> tokenize(std::string_view s) {
  std::vector<Token> out;
  auto literal = [&](std::string_view text) {
    if (!out.empty() && out.back().kind == Kind::Literal) out.back().text += text;
    else out.push_back({Kind::Literal, std::string(text)});
  };
  for (size_t i = 0; i < s.size();) {
    char c = s[i], l = lower(c);
    if (c == '"') {
      size_t end = s.find('"', i + 1);
      if (end == std::string_view::npos) end = s.size();
      literal(s.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (c == '\\' && i + 1 < s.size()) {
      // One character, which may be a multi-byte one.
      size_t n = 1;
      while (i + 1 + n < s.size() && (static_cast<unsigned char>(s[i + 1 + n]) & 0xC0) == 0x80) ++n;
      literal(s.substr(i + 1, n));
      i += 1 + n;
    } else if (c == '_' && i + 1 < s.size()) {
      literal(" ");
      i += 2;
    } else if (c == '*' && i + 1 < s.size()) {
      i += 2;
    } else if (c == '[') {
      size_t end = s.find(']', i);
      if (end == std::string_view::npos) end = s.size();
      std::string_view inside = s.substr(i + 1, end - i - 1);
      if (inside.starts_with('$')) {
        literal(inside.substr(1, inside.find('-') == std::string_view::npos ? std::string_view::npos : inside.find('-') - 1));
      } else if (!inside.empty() && (lower(inside[0]) == 'h' || lower(inside[0]) == 'm' || lower(inside[0]) == 's') &&
                 inside.find_first_not_of(inside[0]) == std::string_view::npos) {
        Kind k = lower(inside[0]) == 'h' ? Kind::ElapsedHour : lower(inside[0]) == 'm' ? Kind::ElapsedMinute : Kind::ElapsedSecond;
        out.push_back({k, {}, static_cast<int>(inside.size())});
      }
      i = end + 1;
    } else if (c == '0' || c == '#' || c == '?') {
      out.push_back({Kind::Digit, std::string(1, c)});
      ++i;
    } else if (c == '.') {
      out.push_back({Kind::Point, "."});
      ++i;
    } else if (c == ',') {
      out.push_back({Kind::Comma, ","});
      ++i;
    } else if (c == '%') {
      out.push_back({Kind::Percent, "%"});
      ++i;
    } else if (c == '@') {
      out.push_back({Kind::Text, {}});
      ++i;
    } else if (l == 'e' && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
      out.push_back({Kind::Exponent, std::string(1, s[i + 1])});
      i += 2;
    } else if (equal_ignoring_case(s.substr(i, 5), "AM/PM")) {
      out.push_back({Kind::AmPm, "AM/PM"});
      i += 5;
    } else if (equal_ignoring_case(s.substr(i, 3), "A/P")) {
      out.push_back({Kind::AmPm, "A/P"});
      i += 3;
    } else if (s.substr(i, 13) == "上午/下午") {
      out.push_back({Kind::AmPm, "上午/下午"});
      i += 13;
    } else if (l == 'y' || l == 'm' || l == 'd' || l == 'h' || l == 's') {
      size_t j = i;
      while (j < s.size() && lower(s[j]) == l) ++j;
      Kind k = l == 'y' ? Kind::Year : l == 'm' ? Kind::Month : l == 'd' ? Kind::Day : l == 'h' ? Kind::Hour : Kind::Second;
      out.push_back({k, {}, static_cast<int>(j - i)});
      i = j;
    } else {
      size_t n = 1;
      while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
      literal(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

bool is_date_kind(Kind k) { return k >= Kind::Year; }

bool is_general(std::string_view section) {
  size_t start = section.find_first_not_of(' ');
  if (start == std::string_view::npos) return true;
  // Brackets may come first: "[Red]General".
  while (start < section.size() && section[start] == '[') {
    size_t end = section.find(']', start);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return equal_ignoring_case(section.substr(start, 7), "General");
}

// Days since 1970-01-01 to a civil date (the proleptic Gregorian calendar).
void civil_from_days(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  auto doe = static_cast<unsigned>(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

std::string two(std::int64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld", static_cast<long long>(v));
  return buf;
}

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

std::string format_date(double value, const std::vector<Token>& tokens, bool date1904) {
  if (value < 0 || value > 2958465.0 + 1) return general_number(value);  // past 9999-12-31
  bool twelve_hours = false;
  int second_decimals = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind == Kind::AmPm) twelve_hours = true;
    if (tokens[i].kind == Kind::Point && i > 0 && tokens[i - 1].kind == Kind::Second)
      for (size_t j = i + 1; j < tokens.size() && tokens[j].kind == Kind::Digit; ++j) ++second_decimals;
  }
  double scale = std::pow(10.0, second_decimals);
  auto ticks = static_cast<std::int64_t>(std::llround(value * 86400.0 * scale));
  std::int64_t per_day = static_cast<std::int64_t>(86400 * scale);
  std::int64_t serial = ticks / per_day;
  std::int64_t in_day = ticks % per_day;
  std::int64_t seconds = in_day / static_cast<std::int64_t>(scale);
  std::int64_t fraction = in_day % static_cast<std::int64_t>(scale);

  int year, month, day, weekday = 0;
  if (!date1904 && serial == 60) {
    year = 1900, month = 2, day = 29;  // the day that never was, kept for compatibility
  } else {
    // Serial 1 is 1900-01-01 (or 1904-01-02); 1970-01-01, a Thursday, is day 0 below.
    std::int64_t days = date1904 ? serial - 24107 : serial - (serial < 60 ? 25568 : 25569);
    civil_from_days(days, year, month, day);
    weekday = static_cast<int>(((days + 4) % 7 + 7) % 7);
  }
  int hour = static_cast<int>(seconds / 3600), minute = static_cast<int>(seconds / 60 % 60), second = static_cast<int>(seconds % 60);

  // "m" is the minute right after an hour or right before a second.
  std::vector<bool> is_minute(tokens.size(), false);
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != Kind::Month || tokens[i].length > 2) continue;
    for (size_t j = i; j-- > 0;) {
      if (tokens[j].kind == Kind::Literal) continue;
      is_minute[i] = tokens[j].kind == Kind::Hour || tokens[j].kind == Kind::ElapsedHour;
      break;
    }
    for (size_t j = i + 1; j < tokens.size() && !is_minute[i]; ++j) {
      if (tokens[j].kind == Kind::Literal) continue;
      is_minute[i] = tokens[j].kind == Kind::Second || tokens[j].kind == Kind::ElapsedSecond;
      break;
    }
  }

  std::string out;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    switch (t.kind) {
      case Kind::Literal: case Kind::Comma: case Kind::Percent: out += t.text; break;
      case Kind::Year: out += t.length <= 2 ? two(year % 100) : std::to_string(year); break;
      case Kind::Month:
        if (is_minute[i]) out += t.length >= 2 ? two(minute) : std::to_string(minute);
        else if (t.length == 1) out += std::to_string(month);
        else if (t.length == 2) out += two(month);
        else if (t.length == 3) out += std::string(kMonths[month - 1], 3);
        else if (t.length == 5) out += kMonths[month - 1][0];
        else out += kMonths[month - 1];
        break;
      case Kind::Day:
        if (t.length == 1) out += std::to_string(day);
        else if (t.length == 2) out += two(day);
        else if (t.length == 3) out += std::string(kDays[weekday], 3);
        else out += kDays[weekday];
        break;
      case Kind::Hour: {
        int h = twelve_hours ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
        out += t.length >= 2 ? two(h) : std::to_string(h);
        break;
      }
      case Kind::Second: out += t.length >= 2 ? two(second) : std::to_string(second); break;
      case Kind::AmPm:
        if (t.text == "A/P") out += hour < 12 ? "A" : "P";
        else if (t.text == "AM/PM") out += hour < 12 ? "AM" : "PM";
        else out += hour < 12 ? "上午" : "下午";
        break;
      case Kind::ElapsedHour: out += std::to_string(serial * 24 + hour); break;
      case Kind::ElapsedMinute: out += std::to_string((serial * 24 + hour) * 60 + minute); break;
      case Kind::ElapsedSecond: out += std::to_string(((serial * 24 + hour) * 60 + minute) * 60 + second); break;
      case Kind::Point:
        if (second_decimals && i > 0 && tokens[i - 1].kind == Kind::Second) {
          std::string digits = std::to_string(fraction);
          out += "." + std::string(static_cast<size_t>(second_decimals) - digits.size(), '0') + digits;
          while (i + 1 < tokens.size() && tokens[i + 1].kind == Kind::Digit) ++i;
        } else {
          out += '.';
        }
        break;
      default: break;
    }
  }
  return out;
}

std::string group_thousands(const std::string& digits) {
  std::string out;
  size_t first = digits.size() % 3;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i && (i - first) % 3 == 0 && i >= first) out += ',';
    out += digits[i];
  }
  return out;
}

std::string format_plain_number(double value, const std::vector<Token>& tokens, bool signed_section) {
  int int_zeros = 0, int_places = 0, frac_zeros = 0, frac_places = 0, exp_digits = 0, percents = 0;
  bool grouping = false, point = false, exponent = false;
  int scale_commas = 0;
  std::string exp_sign;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind == Kind::Percent) ++percents;
    if (t.kind == Kind::Exponent) {
      exponent = true;
      exp_sign = t.text;
    } else if (t.kind == Kind::Point && !exponent) {
      point = true;
    } else if (t.kind == Kind::Digit) {
      if (exponent) ++exp_digits;
      else if (point) (t.text == "0" ? frac_zeros : frac_places)++;
      else {
        ++int_places;
        if (t.text == "0") ++int_zeros;
      }
    } else if (t.kind == Kind::Comma && !point && !exponent) {
      bool digit_after = i + 1 < tokens.size() && tokens[i + 1].kind == Kind::Digit;
      if (digit_after && int_places > 0) grouping = true;
      else if (int_places > 0) ++scale_commas;
    }
  }
  if (int_places == 0 && frac_zeros + frac_places == 0 && !exponent) {
    // Only literal text: the number is not shown ("-" for zero, for example).
    std::string out;
    for (const Token& t : tokens)
      if (t.kind == Kind::Literal) out += t.text;
    return out;
  }
  bool negative = value < 0;
  double v = std::fabs(value) * std::pow(100.0, percents) / std::pow(1000.0, scale_commas);
  int decimals = frac_zeros + frac_places;
  int exp_value = 0;
  if (exponent && v != 0) {
    int mantissa_digits = std::max(int_places, 1);
    exp_value = static_cast<int>(std::floor(std::log10(v))) - (mantissa_digits - 1);
    v /= std::pow(10.0, exp_value);
    if (std::round(v * std::pow(10.0, decimals)) >= std::pow(10.0, mantissa_digits + decimals)) {
      v /= 10;
      ++exp_value;
    }
  }
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string text = buf;
  std::string int_part = text.substr(0, text.find('.'));
  std::string frac_part = decimals ? text.substr(text.find('.') + 1) : "";
  // Optional decimal places drop their trailing zeros.
  while (static_cast<int>(frac_part.size()) > frac_zeros && frac_part.back() == '0') frac_part.pop_back();
  if (int_part == "0" && int_zeros == 0) int_part.clear();
  while (static_cast<int>(int_part.size()) < int_zeros) int_part.insert(0, "0");
  if (grouping) int_part = group_thousands(int_part);
  if (negative && signed_section && (text.find_first_not_of("0.") != std::string::npos)) int_part.insert(0, "-");

  std::string out;
  bool int_written = false, frac_written = false;
  point = exponent = false;
  for (const Token& t : tokens) {
    switch (t.kind) {
      case Kind::Literal: out += t.text; break;
      case Kind::Percent: out += '%'; break;
      case Kind::Point:
        if (!exponent) {
          point = true;
          if (!frac_part.empty() || frac_zeros) out += '.';
        }
        break;
      case Kind::Exponent: {
        exponent = true;
        out += 'E';
        if (exp_value < 0) out += '-';
        else if (exp_sign == "+") out += '+';
        std::string digits = std::to_string(std::abs(exp_value));
        while (static_cast<int>(digits.size()) < exp_digits) digits.insert(0, "0");
        out += digits;
        break;
      }
      case Kind::Digit:
        if (exponent) break;
        if (point && !frac_written) {
          out += frac_part;
          frac_written = true;
        } else if (!point && !int_written) {
          out += int_part;
          int_written = true;
        }
        break;
      default: break;
    }
  }
  return out;
}

}  // namespace

std::string_view builtin_number_format(int id) {
  switch (id) {
    case 1: return "0";
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    case 9: return "0%";
    case 10: return "0.00%";
    case 11: return "0.00E+00";
    case 12: return "# ?/?";
    case 13: return "# ?\?/??";
    case 14: return "yyyy-mm-dd";
    case 15: return "d-mmm-yy";
    case 16: return "d-mmm";
    case 17: return "mmm-yy";
    case 18: return "h:mm AM/PM";
    case 19: return "h:mm:ss AM/PM";
    case 20: return "h:mm";
    case 21: return "h:mm:ss";
    case 22: return "yyyy-mm-dd h:mm";
    case 27: case 36: case 50: case 52: case 57: return "yyyy\"年\"m\"月\"";
    case 28: case 29: case 51: case 53: case 54: case 58: return "m\"月\"d\"日\"";
    case 30: return "m-d-yy";
    case 31: return "yyyy\"年\"m\"月\"d\"日\"";
    case 32: return "h\"时\"mm\"分\"";
    case 33: return "h\"时\"mm\"分\"ss\"秒\"";
    case 34: case 55: return "上午/下午h\"时\"mm\"分\"";
    case 35: case 56: return "上午/下午h\"时\"mm\"分\"ss\"秒\"";
    case 37: return "#,##0 ;(#,##0)";
    case 38: return "#,##0 ;[Red](#,##0)";
    case 39: return "#,##0.00;(#,##0.00)";
    case 40: return "#,##0.00;[Red](#,##0.00)";
    case 45: return "mm:ss";
    case 46: return "[h]:mm:ss";
    case 47: return "mm:ss.0";
    case 48: return "##0.0E+0";
    case 49: return "@";
    default: return "General";
  }
}

bool is_date_format(std::string_view code) {
  std::vector<std::string_view> parts = sections(code);
  if (is_general(parts[0])) return false;
  for (const Token& t : tokenize(parts[0]))
    if (is_date_kind(t.kind)) return true;
  return false;
}

std::string general_number(double value) {
  if (std::isnan(value) || std::isinf(value)) return "#NUM!";
  char buf[64];
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    std::snprintf(buf, sizeof buf, "%.0f", value);
    return std::string(buf) == "-0" ? "0" : buf;
  }
  std::snprintf(buf, sizeof buf, "%.15g", value);
  std::string out = buf;
  size_t e = out.find('e');
  if (e == std::string::npos) return out;
  // 1.5e+20 as spreadsheets write it: 1.5E+20.
  out[e] = 'E';
  return out;
}

std::string format_number(double value, std::string_view code, bool date1904) {
  std::vector<std::string_view> parts = sections(code);
  std::string_view section = parts[0];
  bool signed_section = true;
  if (parts.size() >= 2 && value < 0) {
    section = parts[1];
    signed_section = false;
  } else if (parts.size() >= 3 && value == 0) {
    section = parts[2];
  }
  if (is_general(section)) {
    std::string out = general_number(signed_section ? value : std::fabs(value));
    return out;
  }
  std::vector<Token> tokens = tokenize(section);
  bool date = false, text = false;
  for (const Token& t : tokens) {
    date = date || is_date_kind(t.kind);
    text = text || t.kind == Kind::Text;
  }
  if (date) return format_date(value, tokens, date1904);
  if (text) return general_number(value);
  return format_plain_number(value, tokens, signed_section);
}

}  // namespace quillnest::convert
