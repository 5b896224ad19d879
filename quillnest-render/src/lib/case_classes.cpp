#include "case_classes.hpp"

#include <bitset>
#include <cstdint>

namespace quillnest::render {
namespace {

struct Flags {
  bool ignore_case = false;
  bool extended = false;
};

// A construct the rewriting does not follow: the pattern stays as written.
struct Unsupported {};

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_extended_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

int hex_value(char c) {
  if (is_digit(c))
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

std::string hex_escape(unsigned code) {
  const char* digits = "0123456789ABCDEF";
  return {'\\', 'x', digits[code >> 4], digits[code & 15]};
}

// A bracket class read for ASCII text: its ASCII members and the shorthand
// classes it names.
class AsciiClass {
 public:
  // Nothing for content this does not read: nested classes, POSIX
  // brackets, intersections, properties, members beyond ASCII.
  static std::optional<AsciiClass> read(std::string_view text) {
    AsciiClass out;
    std::size_t i = 1;
    if (i < text.size() && text[i] == '^') {
      out.negated_ = true;
      ++i;
    }
    const std::size_t last = text.size() - 1;  // the closing "]"
    bool first = true;
    while (i < last) {
      const std::optional<int> low = out.atom(text, i, first);
      first = false;
      if (!low)
        return std::nullopt;
      if (*low < 0)
        continue;  // a shorthand
      if (i + 1 < last && text[i] == '-') {
        std::size_t after = i + 1;
        const std::optional<int> high = out.atom(text, after, false);
        if (!high || *high < *low)
          return std::nullopt;
        for (int c = *low; c <= *high; ++c)
          out.members_.set(static_cast<std::size_t>(c));
        i = after;
        continue;
      }
      out.members_.set(static_cast<std::size_t>(*low));
    }
    return out;
  }

  // Ignoring case, a class that holds a member whose fold is several
  // characters also matches those characters together ("[\w]" matches
  // "ss" for "ß").
  bool folds_to_several() const {
    return !negated_ && shorthands_.find_first_of("wSDH") != std::string::npos;
  }

  // The class with both cases of its letters and without ignoring case.
  std::string spelled_out() const {
    std::bitset<128> members = members_;
    for (unsigned c = 'a'; c <= 'z'; ++c)
      if (members_[c] || members_[c - 32])
        members.set(c).set(c - 32);
    std::string out = negated_ ? "[^" : "[";
    for (unsigned c = 0; c < 128;) {
      if (!members[c]) {
        ++c;
        continue;
      }
      unsigned end = c;
      while (end + 1 < 128 && members[end + 1])
        ++end;
      out += hex_escape(c);
      if (end > c)
        out += '-' + hex_escape(end);
      c = end + 1;
    }
    for (char shorthand : shorthands_)
      out += std::string{'\\', shorthand};
    return out + "]";
  }

 private:
  // One member at `i`: its code, -1 for a shorthand class, nothing for
  // what this does not read.
  std::optional<int> atom(std::string_view text, std::size_t& i, bool first) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) >= 0x80 || c == '[' || (c == '&' && text[i + 1] == '&'))
      return std::nullopt;
    if (first && c == ']') {
      ++i;
      return ']';
    }
    if (c != '\\') {
      ++i;
      return static_cast<unsigned char>(c);
    }
    const char next = text[i + 1];
    i += 2;
    switch (next) {
      case 'w': case 'W': case 's': case 'S': case 'd': case 'D': case 'h': case 'H':
        shorthands_ += next;
        return -1;
      case 'n': return '\n';
      case 't': return '\t';
      case 'r': return '\r';
      case 'f': return '\f';
      case 'v': return '\v';
      case 'a': return '\a';
      case 'e': return 0x1b;
      case 'b': return '\b';
      case 'x': {
        int code = 0;
        if (text[i] == '{') {
          const std::size_t close = text.find('}', i);
          if (close == std::string_view::npos || close == i + 1)
            return std::nullopt;
          for (std::size_t j = i + 1; j < close; ++j) {
            if (hex_value(text[j]) < 0 || code >= 0x80)
              return std::nullopt;
            code = code * 16 + hex_value(text[j]);
          }
          i = close + 1;
        } else {
          const std::size_t start = i;
          while (i < start + 2 && hex_value(text[i]) >= 0)
            code = code * 16 + hex_value(text[i++]);
          if (i == start)
            return std::nullopt;
        }
        return code < 0x80 ? std::optional<int>(code) : std::nullopt;
      }
      default:
        if (is_ascii_letter(next) || is_digit(next) || static_cast<unsigned char>(next) >= 0x80)
          return std::nullopt;
        return static_cast<unsigned char>(next);  // punctuation made literal
    }
  }

  std::bitset<128> members_;
  std::string shorthands_;
  bool negated_ = false;
};

class Rewriter {
 public:
  explicit Rewriter(std::string_view pattern) : p_(pattern) {}

  std::optional<std::string> run() {
    try {
      body(Flags{});
      if (!at_end())
        throw Unsupported{};  // an unbalanced ")"
    } catch (const Unsupported&) {
      return std::nullopt;
    }
    if (!changed_)
      return std::nullopt;
    return std::move(out_);
  }

 private:
  bool at_end() const { return at_ >= p_.size(); }

  char peek(std::size_t ahead = 0) const { return at_ + ahead < p_.size() ? p_[at_ + ahead] : '\0'; }

  std::string_view take(std::size_t length) {
    const std::string_view piece = p_.substr(at_, length);
    at_ += piece.size();
    return piece;
  }

  std::string_view take_through(char close) {
    const std::size_t end = p_.find(close, at_);
    if (end == std::string_view::npos)
      throw Unsupported{};
    return take(end + 1 - at_);
  }

  std::size_t utf8_length(std::size_t at) const {
    std::size_t length = 1;
    while (at + length < p_.size() && (static_cast<unsigned char>(p_[at + length]) & 0xc0) == 0x80)
      ++length;
    return length;
  }

  // A piece whose ignore-case meaning is kept by keeping it ignoring case.
  void keep_ignoring_case(std::string_view piece) {
    out_ += "(?i:";
    out_ += piece;
    out_ += ')';
    changed_ = true;
  }

  // A group's content, up to its closing parenthesis (left unread).
  void body(Flags flags) {
    while (!at_end() && peek() != ')') {
      const char c = peek();
      if (c == '\\') {
        escape(flags);
      } else if (c == '[') {
        bracket_class(flags, false);
      } else if (c == '(') {
        if (group(flags))
          return;  // an isolated option took the rest of the group
      } else if (flags.extended && c == '#') {
        const std::size_t end = p_.find('\n', at_);
        out_ += take(end == std::string_view::npos ? p_.size() - at_ : end - at_);
      } else if (flags.extended && is_extended_space(c)) {
        out_ += take(1);
      } else if (static_cast<unsigned char>(c) >= 0x80) {
        const std::string_view character = take(utf8_length(at_));
        if (flags.ignore_case)
          keep_ignoring_case(character);
        else
          out_ += character;
      } else if (flags.ignore_case && is_ascii_letter(c)) {
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        out_ += {'[', lower, static_cast<char>(lower - 32), ']'};
        changed_ = true;
        ++at_;
      } else {
        out_ += take(1);
      }
    }
  }

  void escape(Flags flags) {
    const char next = peek(1);
    if (next == '\0')
      throw Unsupported{};
    const std::size_t start = at_;
    if (static_cast<unsigned char>(next) >= 0x80) {
      at_ += 1 + utf8_length(at_ + 1);
    } else if (!is_ascii_letter(next) && !is_digit(next)) {
      out_ += take(2);  // punctuation made literal
      return;
    } else if (std::string_view("wWsSdDhHbBAzZGRNOXKyYntrfvae").find(next) != std::string_view::npos) {
      out_ += take(2);  // no case to fold
      return;
    } else {
      at_ += 2;
      switch (next) {
        case 'p':
        case 'P':
          if (peek() != '{' || flags.ignore_case)
            throw Unsupported{};
          take_through('}');
          break;
        case 'g':
          // A call runs the called group, rewritten as it is.
          if (peek() != '<' && peek() != '\'')
            throw Unsupported{};
          take_through(peek() == '<' ? '>' : '\'');
          out_ += p_.substr(start, at_ - start);
          return;
        case 'k':
          if (peek() != '<' && peek() != '\'')
            throw Unsupported{};
          take_through(peek() == '<' ? '>' : '\'');
          break;
        case 'x':
          if (peek() == '{') {
            take_through('}');
          } else {
            while (at_ < start + 4 && hex_value(peek()) >= 0)
              ++at_;
          }
          break;
        case 'u':
          while (at_ < start + 6 && hex_value(peek()) >= 0)
            ++at_;
          break;
        default:
          if (!is_digit(next))
            throw Unsupported{};  // \c, \C-, \M- and escapes this does not know
          while (is_digit(peek()))  // a back-reference, or a character by octal code
            ++at_;
          break;
      }
    }
    const std::string_view piece = p_.substr(start, at_ - start);
    if (flags.ignore_case)
      keep_ignoring_case(piece);
    else
      out_ += piece;
  }

  std::size_t class_end(std::size_t from) const {
    std::size_t at = from + 1;
    if (at < p_.size() && p_[at] == '^')
      ++at;
    if (at < p_.size() && p_[at] == ']')
      ++at;
    int depth = 1;
    while (at < p_.size() && depth > 0) {
      const char c = p_[at];
      if (c == '\\')
        ++at;
      else if (c == '[')
        ++depth;
      else if (c == ']')
        --depth;
      ++at;
    }
    if (depth > 0)
      throw Unsupported{};
    return at;
  }

  // `alone_in_look_behind`: the class is all a look-behind holds, so it may
  // drop its matches of several characters, whose last character it
  // matches alone.
  void bracket_class(Flags flags, bool alone_in_look_behind) {
    const std::string_view text = take(class_end(at_) - at_);
    if (!flags.ignore_case) {
      out_ += text;
      return;
    }
    const std::optional<AsciiClass> ascii = AsciiClass::read(text);
    if (!ascii) {
      keep_ignoring_case(text);
      return;
    }
    changed_ = true;
    if (alone_in_look_behind || !ascii->folds_to_several()) {
      out_ += ascii->spelled_out();
      return;
    }
    // Oniguruma tries the class on one character first, then the
    // characters that fold to several ASCII letters ("ß", "ſt" and the
    // ligatures), "ff" before "ffi" and "ffl".
    out_ += "(?:" + ascii->spelled_out() + "|[sS][sS]|[sS][tT]|[fF][fF]|[fF][iI]|[fF][lL]|[fF][fF][iI]|[fF][fF][lL])";
  }

  // One group; true when it was an isolated option, which has then also
  // read the rest of the enclosing group.
  bool group(Flags flags) {
    const std::string_view rest = p_.substr(at_);
    if (rest.starts_with("(?#")) {
      out_ += take_through(')');
      return false;
    }
    Flags inner = flags;
    bool isolated = false;
    if (rest.starts_with("(?:") || rest.starts_with("(?>") || rest.starts_with("(?=") || rest.starts_with("(?!") ||
        rest.starts_with("(?~")) {
      out_ += take(3);
    } else if (rest.starts_with("(?<=") || rest.starts_with("(?<!")) {
      out_ += take(4);
      if (peek() == '[' && class_end(at_) < p_.size() && p_[class_end(at_)] == ')') {
        bracket_class(flags, true);
        out_ += take(1);
        return false;
      }
    } else if (rest.starts_with("(?<") || rest.starts_with("(?'")) {
      const std::size_t close = rest.find(rest[2] == '<' ? '>' : '\'', 3);
      if (close == std::string_view::npos)
        throw Unsupported{};
      out_ += take(close + 1);
    } else if (rest.starts_with("(?")) {
      std::size_t i = 2;
      bool on = true;
      bool names_case = false;
      std::string set;
      std::string cleared;
      for (; i < rest.size() && rest[i] != ':' && rest[i] != ')'; ++i) {
        switch (rest[i]) {
          case '-': on = false; continue;
          case 'i': inner.ignore_case = on; names_case = true; continue;
          case 'x': inner.extended = on; break;
          case 'm': break;
          default: throw Unsupported{};
        }
        (on ? set : cleared) += rest[i];
      }
      if (i >= rest.size())
        throw Unsupported{};
      isolated = rest[i] == ')';
      // The rewritten pattern never ignores case.
      if (names_case)
        cleared += 'i';
      out_ += "(?" + set + (cleared.empty() ? "" : "-" + cleared) + rest[i];
      at_ += i + 1;
    } else {
      out_ += take(1);
    }
    body(inner);
    if (isolated)
      return true;
    if (at_end())
      throw Unsupported{};
    out_ += take(1);
    return false;
  }

  std::string_view p_;
  std::size_t at_ = 0;
  std::string out_;
  bool changed_ = false;
};

}  // namespace

std::optional<std::string> ascii_case_form(std::string_view pattern) { return Rewriter(pattern).run(); }

bool is_ascii(std::string_view text) {
  std::uint64_t high = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    __builtin_memcpy(&word, text.data() + i, 8);
    high |= word;
  }
  for (; i < text.size(); ++i)
    high |= static_cast<unsigned char>(text[i]);
  return (high & 0x8080808080808080ull) == 0;
}

}  // namespace quillnest::render
