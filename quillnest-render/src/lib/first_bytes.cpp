#include "first_bytes.hpp"

#include "pattern_characters.hpp"

#include <optional>

namespace quillnest::render {

ByteSet ByteSet::all() {
  ByteSet out;
  out.words_.fill(~std::uint64_t{0});
  return out;
}

void ByteSet::add_range(unsigned char first, unsigned char last) {
  for (unsigned c = first; c <= last; ++c)
    add(static_cast<unsigned char>(c));
}

void ByteSet::add(const ByteSet& other) {
  for (std::size_t i = 0; i < words_.size(); ++i)
    words_[i] |= other.words_[i];
}

bool ByteSet::is_all() const { return *this == all(); }

std::size_t ByteSet::count() const {
  std::size_t n = 0;
  for (std::uint64_t w : words_)
    n += static_cast<std::size_t>(__builtin_popcountll(w));
  return n;
}

namespace {

// A construct the reading does not follow: the pattern gets every byte.
struct CannotTell {};

struct Flags {
  bool ignore_case = false;
  bool extended = false;
};

// What a piece of pattern can begin with, whether it can match nothing, and
// bytes one of which every match of it holds, where it matches or in what a
// lookahead of it reads after that (none known: nothing).
struct Part {
  ByteSet first;
  bool nullable = false;
  std::optional<ByteSet> needed;
};

Part zero_width() { return {{}, true, std::nullopt}; }

Part one_of(const ByteSet& bytes) { return {bytes, false, bytes}; }

// The fewer bytes, the rarer a line holds none of them.
const std::optional<ByteSet>& rarer(const std::optional<ByteSet>& a, const std::optional<ByteSet>& b) {
  if (!a) return b;
  if (!b) return a;
  return b->count() < a->count() ? b : a;
}

void add_high_bytes(ByteSet& set) { set.add_range(0x80, 0xff); }

bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// ASCII members of the shorthand classes; their Unicode members are all
// beyond ASCII, which callers add as every high byte.
ByteSet ascii_class(char letter) {
  ByteSet set;
  switch (letter) {
    case 'w':
      set.add_range('a', 'z'), set.add_range('A', 'Z'), set.add_range('0', '9'), set.add('_');
      break;
    case 'd':
      set.add_range('0', '9');
      break;
    case 's':
      set.add_range('\t', '\r'), set.add(' ');
      break;
    case 'h':
      set.add_range('0', '9'), set.add_range('a', 'f'), set.add_range('A', 'F');
      break;
    default:
      throw CannotTell{};
  }
  return set;
}

ByteSet ascii_complement(const ByteSet& set) {
  ByteSet out;
  for (unsigned c = 0; c < 0x80; ++c)
    if (!set.has(static_cast<unsigned char>(c)))
      out.add(static_cast<unsigned char>(c));
  return out;
}

std::optional<ByteSet> posix_class(std::string_view name) {
  ByteSet set;
  if (name == "word") {
    set = ascii_class('w');
  } else if (name == "alnum") {
    set.add_range('a', 'z'), set.add_range('A', 'Z'), set.add_range('0', '9');
  } else if (name == "alpha") {
    set.add_range('a', 'z'), set.add_range('A', 'Z');
  } else if (name == "lower") {
    set.add_range('a', 'z');
  } else if (name == "upper") {
    set.add_range('A', 'Z');
  } else if (name == "digit") {
    set.add_range('0', '9');
  } else if (name == "xdigit") {
    set = ascii_class('h');
  } else if (name == "space") {
    set = ascii_class('s');
  } else if (name == "blank") {
    set.add('\t'), set.add(' ');
  } else if (name == "cntrl") {
    set.add_range(0, 0x1f), set.add(0x7f);
  } else if (name == "punct") {
    set.add_range('!', '/'), set.add_range(':', '@'), set.add_range('[', '`'), set.add_range('{', '~');
  } else if (name == "graph") {
    set.add_range('!', '~');
  } else if (name == "print") {
    set.add_range(' ', '~');
  } else if (name == "ascii") {
    set.add_range(0, 0x7f);
  } else {
    return std::nullopt;
  }
  return set;
}

class Reader {
 public:
  explicit Reader(std::string_view pattern) : p_(pattern) {}

  bool at_end() const { return at_ >= p_.size(); }

  // Alternatives up to the group's closing parenthesis (left unread) or the end.
  Part alternation(Flags flags) {
    Part out = sequence(flags);
    while (!at_end() && p_[at_] == '|') {
      ++at_;
      const Part next = sequence(flags);
      out.first.add(next.first);
      out.nullable = out.nullable || next.nullable;
      if (out.needed && next.needed)
        out.needed->add(*next.needed);
      else
        out.needed.reset();
    }
    return out;
  }

 private:
  char peek() const { return at_end() ? '\0' : p_[at_]; }

  char next() {
    if (at_end())
      throw CannotTell{};
    return p_[at_++];
  }

  void expect(char c) {
    if (next() != c)
      throw CannotTell{};
  }

  // White space and comments are not part of an extended pattern.
  void skip_extended(const Flags& flags) {
    while (flags.extended && !at_end()) {
      const char c = p_[at_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        ++at_;
      } else if (c == '#') {
        while (!at_end() && p_[at_] != '\n')
          ++at_;
      } else {
        return;
      }
    }
  }

  Part sequence(Flags flags) {
    Part out = zero_width();
    while (true) {
      skip_extended(flags);
      if (at_end() || peek() == '|' || peek() == ')')
        return out;
      Part part = element(flags);
      quantifiers(flags, part);
      if (out.nullable)
        out.first.add(part.first);
      out.nullable = out.nullable && part.nullable;
      out.needed = rarer(out.needed, part.needed);
    }
  }

  void quantifiers(const Flags& flags, Part& part) {
    while (true) {
      skip_extended(flags);
      const char c = peek();
      if (c == '*' || c == '?') {
        ++at_;
        part.nullable = true;
        part.needed.reset();
      } else if (c == '+') {
        ++at_;
      } else if (c == '{') {
        const std::optional<unsigned> minimum = interval();
        if (!minimum)
          return;  // a plain brace
        part.nullable = part.nullable || *minimum == 0;
        if (*minimum == 0)
          part.needed.reset();
      } else {
        return;
      }
    }
  }

  // {n}, {n,}, {,m} or {n,m}: reads it and gives n; anything else is left unread.
  std::optional<unsigned> interval() {
    std::size_t i = at_ + 1;
    auto digits = [&] {
      const std::size_t start = i;
      unsigned value = 0;
      while (i < p_.size() && p_[i] >= '0' && p_[i] <= '9' && i - start < 6)
        value = value * 10 + static_cast<unsigned>(p_[i++] - '0');
      return std::pair<bool, unsigned>(i > start, value);
    };
    const auto [has_low, low] = digits();
    bool has_high = false;
    if (i < p_.size() && p_[i] == ',') {
      ++i;
      has_high = digits().first;
    }
    if (i >= p_.size() || p_[i] != '}' || (!has_low && !has_high))
      return std::nullopt;
    at_ = i + 1;
    return has_low ? low : 0;
  }

  Part element(Flags& flags) {
    const char c = next();
    switch (c) {
      case '(':
        return group(flags);
      case '[':
        return one_of(char_class(flags));
      case '.':
        return one_of(ByteSet::all());
      case '^':
      case '$':
        return zero_width();
      case '\\':
        return escape(flags);
      case '*':
      case '+':
      case '?':
        throw CannotTell{};
      default:
        --at_;
        return one_of(literal(code_point(), flags));
    }
  }

  // The UTF-8 sequence at the reading position, as a code point.
  char32_t code_point() {
    const std::optional<char32_t> c = read_code_point(p_, at_);
    if (!c)
      throw CannotTell{};
    return *c;
  }


  static unsigned char lead_byte(char32_t c) {
    if (c < 0x80)
      return static_cast<unsigned char>(c);
    if (c < 0x800)
      return static_cast<unsigned char>(0xc0 | (c >> 6));
    if (c < 0x10000)
      return static_cast<unsigned char>(0xe0 | (c >> 12));
    return static_cast<unsigned char>(0xf0 | (c >> 18));
  }

  // Letters ignoring case also match characters beyond ASCII (the Kelvin
  // sign, the long s, ligatures and ß for letter pairs).
  static ByteSet literal(char32_t c, const Flags& flags) {
    ByteSet set;
    if (flags.ignore_case && c >= 0x80)
      throw CannotTell{};
    set.add(lead_byte(c));
    if (flags.ignore_case && is_ascii_letter(c)) {
      set.add(static_cast<unsigned char>(c ^ 0x20));
      add_high_bytes(set);
    }
    return set;
  }

  Part group(Flags& flags) {
    if (peek() != '?') {
      const Part inner = alternation(flags);
      expect(')');
      return inner;
    }
    ++at_;
    const char kind = next();
    switch (kind) {
      case ':':
      case '>': {
        const Part inner = alternation(flags);
        expect(')');
        return inner;
      }
      case '=':
        return look_around(flags, true);
      case '!':
        return look_around(flags, false);
      case '<':
        if (peek() == '=' || peek() == '!') {
          ++at_;
          return look_around(flags, false);
        }
        return named_group('>', flags);
      case '\'':
        return named_group('\'', flags);
      case '#':
        while (next() != ')') {
        }
        return zero_width();
      default:
        --at_;
        return option_group(flags);
    }
  }

  // What a lookahead reads lies at or after where it stands; what it must
  // not read, and what a lookbehind reads, tells nothing.
  Part look_around(const Flags& flags, bool ahead) {
    const Part inner = alternation(flags);
    expect(')');
    Part out = zero_width();
    if (ahead)
      out.needed = inner.needed;
    return out;
  }

  Part named_group(char close, const Flags& flags) {
    while (next() != close) {
    }
    const Part inner = alternation(flags);
    expect(')');
    return inner;
  }

  // (?imx-imx) applies to the rest of the enclosing group, its later
  // alternatives included; (?imx-imx:...) to its own content.
  Part option_group(Flags& flags) {
    Flags changed = flags;
    bool on = true;
    while (true) {
      const char c = next();
      if (c == '-') {
        on = false;
      } else if (c == 'i') {
        changed.ignore_case = on;
      } else if (c == 'x') {
        changed.extended = on;
      } else if (c == 'm') {
      } else if (c == ')') {
        return alternation(changed);
      } else if (c == ':') {
        const Part inner = alternation(changed);
        expect(')');
        return inner;
      } else {
        throw CannotTell{};
      }
    }
  }

  Part escape(const Flags& flags) {
    const char c = next();
    switch (c) {
      case 'w':
      case 'd':
      case 's':
      case 'h': {
        ByteSet set = ascii_class(c);
        if (c != 'h')
          add_high_bytes(set);
        return one_of(set);
      }
      case 'W':
      case 'D':
      case 'S':
      case 'H': {
        ByteSet set = ascii_complement(ascii_class(static_cast<char>(c + 32)));
        add_high_bytes(set);
        return one_of(set);
      }
      case 'b':
      case 'B':
      case 'A':
      case 'z':
      case 'Z':
      case 'G':
      case 'K':
      case 'y':
      case 'Y':
        return zero_width();
      case 'p':
      case 'P':
        skip_braces();
        return one_of(ByteSet::all());
      case 'X':
      case 'R':
      case 'N':
      case 'O':
        return one_of(ByteSet::all());
      default:
        --at_;
        return one_of(literal(escaped_code_point(), flags));
    }
  }

  void skip_braces() {
    if (peek() != '{')
      throw CannotTell{};
    while (next() != '}') {
    }
  }

  // The one character an escape that stands for one character means (after the backslash).
  char32_t escaped_code_point() {
    const std::optional<char32_t> c = read_escaped_code_point(p_, at_);
    if (!c)
      throw CannotTell{};
    return *c;
  }


  // A class's bytes. A negated class is read as the complement of the
  // members known for certain, so that it errs towards more bytes too.
  ByteSet char_class(const Flags& flags) {
    const bool negated = peek() == '^';
    if (negated)
      ++at_;
    ByteSet members;
    bool first_item = true;
    while (true) {
      char c = next();
      if (c == ']' && !first_item)
        break;
      first_item = false;
      if (c == '[' && peek() == ':') {
        ++at_;
        const bool posix_negated = peek() == '^';
        if (posix_negated)
          ++at_;
        const std::size_t end = p_.find(":]", at_);
        if (end == std::string_view::npos)
          throw CannotTell{};
        const std::optional<ByteSet> set = posix_class(p_.substr(at_, end - at_));
        at_ = end + 2;
        if (!set || (posix_negated && negated))
          throw CannotTell{};
        if (posix_negated) {
          members.add(ascii_complement(*set));
          add_high_bytes(members);
        } else {
          members.add(*set);
          if (!negated)
            add_high_bytes(members);
        }
        continue;
      }
      if (c == '[') {
        if (negated)
          throw CannotTell{};
        members.add(char_class(flags));
        continue;
      }
      if (c == '&' && peek() == '&') {
        // An intersection is within the union of its sides.
        if (negated)
          throw CannotTell{};
        ++at_;
        continue;
      }
      if (c == '\\') {
        const char e = peek();
        if (e == 'w' || e == 'd' || e == 's' || e == 'h' || e == 'W' || e == 'D' || e == 'S' || e == 'H') {
          ++at_;
          const bool upper = e < 'a';
          ByteSet set = ascii_class(upper ? static_cast<char>(e + 32) : e);
          if (upper)
            set = ascii_complement(set);
          members.add(set);
          if (!negated && e != 'h')
            add_high_bytes(members);
          continue;
        }
        if (e == 'p' || e == 'P') {
          ++at_;
          skip_braces();
          if (!negated)
            members = ByteSet::all();
          continue;
        }
      }
      --at_;
      const std::optional<std::pair<char32_t, char32_t>> range = read_class_range(p_, at_);
      if (!range)
        throw CannotTell{};
      const auto [low, high] = *range;
      add_members(members, low, high, flags, negated);
    }
    if (!negated)
      return members;
    ByteSet out = ascii_complement(members);
    add_high_bytes(out);
    return out;
  }

  static void add_members(ByteSet& members, char32_t low, char32_t high, const Flags& flags, bool negated) {
    if (high >= 0x80) {
      if (!negated)
        add_high_bytes(members);
      if (low >= 0x80)
        return;
      high = 0x7f;
    }
    members.add_range(static_cast<unsigned char>(low), static_cast<unsigned char>(high));
    if (!flags.ignore_case || negated)
      return;
    for (char32_t c = low; c <= high; ++c)
      if (is_ascii_letter(c))
        members.add(static_cast<unsigned char>(c ^ 0x20));
    add_high_bytes(members);
  }

  std::string_view p_;
  std::size_t at_ = 0;
};

std::optional<Part> read_pattern(std::string_view pattern) {
  try {
    Reader reader(pattern);
    Part part = reader.alternation({});
    if (!reader.at_end())
      return std::nullopt;
    return part;
  } catch (const CannotTell&) {
    return std::nullopt;
  }
}

}  // namespace

PatternBytes pattern_bytes(std::string_view pattern) {
  const std::optional<Part> part = read_pattern(pattern);
  if (!part)
    return {ByteSet::all(), ByteSet::all()};
  return {part->nullable ? ByteSet::all() : part->first, part->needed ? *part->needed : ByteSet::all()};
}

}  // namespace quillnest::render
