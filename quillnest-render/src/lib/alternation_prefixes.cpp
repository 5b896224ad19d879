#include "alternation_prefixes.hpp"

#include <optional>
#include <vector>

namespace quillnest::render {
namespace {

// Fewer alternatives than this gain too little to be worth the nesting.
constexpr std::size_t kMinWords = 4;

struct Flags {
  bool ignore_case = false;
  bool extended = false;
  bool unknown = false;  // an option this rewriting does not follow
};

// The smallest piece of a word that may be split from its neighbours: one
// character, or ignoring case a run like "ss" or "fi" that a single
// character (ß, the ligatures) can match as a whole.
struct Unit {
  std::string spelling;  // as written in the pattern
  std::string key;       // what it matches, letters in lower case when ignoring case
};
using Word = std::vector<Unit>;

struct Suffix {
  const Word* word;
  std::size_t from;
  bool empty() const { return from >= word->size(); }
  const Unit& unit(std::size_t i) const { return (*word)[from + i]; }
  std::size_t size() const { return word->size() - from; }
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool is_letter_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Characters that stand for themselves unescaped (outside extended mode).
bool is_plain(char c) {
  if (is_letter_or_digit(c))
    return true;
  switch (c) {
    case '_': case '-': case '!': case '"': case '#': case '%': case '&': case '\'': case ',': case '/':
    case ':': case ';': case '<': case '=': case '>': case '@': case '`': case '~': case ' ':
      return true;
    default:
      return false;
  }
}

// Punctuation that a backslash makes literal.
bool is_escapable(char c) {
  switch (c) {
    case '.': case '-': case '+': case '*': case '?': case '(': case ')': case '[': case ']': case '{': case '}':
    case '|': case '\\': case '^': case '$': case '/': case '#': case ':': case '=': case '!': case '@': case ',':
    case ';': case '&': case '%': case '~': case '\'': case '"': case ' ': case '<': case '>': case '`': case '_':
      return true;
    default:
      return false;
  }
}

bool folds_as_pair(char a, char b) {
  const char x = lower(a);
  const char y = lower(b);
  return (x == 's' && (y == 's' || y == 't')) || (x == 'f' && (y == 'f' || y == 'i' || y == 'l'));
}

std::string spell(const Suffix& suffix, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i)
    out += suffix.unit(i).spelling;
  return out;
}

// The alternatives in their order. An empty suffix matches at once, so it
// may not change places with anything; between such barriers, suffixes
// that begin with different characters never both match at one position,
// so each first character's suffixes can be gathered where the first of them
// stood. Within a gathering their order stays as it was.
std::string emit(const std::vector<Suffix>& suffixes) {
  std::string out;
  bool first_alternative = true;
  auto separate = [&] {
    if (!first_alternative)
      out += '|';
    first_alternative = false;
  };
  std::size_t i = 0;
  while (i < suffixes.size()) {
    if (suffixes[i].empty()) {
      separate();
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < suffixes.size() && !suffixes[end].empty())
      ++end;
    std::vector<bool> taken(end - i, false);
    for (std::size_t a = i; a < end; ++a) {
      if (taken[a - i])
        continue;
      const char first = suffixes[a].unit(0).key[0];
      std::vector<Suffix> group;
      for (std::size_t b = a; b < end; ++b) {
        if (!taken[b - i] && suffixes[b].unit(0).key[0] == first) {
          taken[b - i] = true;
          group.push_back(suffixes[b]);
        }
      }
      std::size_t common = 0;
      if (group.size() > 1) {
        while (true) {
          bool same = true;
          for (const Suffix& s : group)
            same = same && common < s.size() && s.unit(common).key == group[0].unit(common).key;
          if (!same)
            break;
          ++common;
        }
      }
      if (group.size() == 1 || common == 0) {
        for (const Suffix& s : group) {
          separate();
          out += spell(s, s.size());
        }
        continue;
      }
      std::vector<Suffix> rest;
      for (const Suffix& s : group)
        rest.push_back({s.word, s.from + common});
      separate();
      out += spell(group[0], common) + "(?:" + emit(rest) + ")";
    }
    i = end;
  }
  return out;
}

class Rewriter {
 public:
  explicit Rewriter(std::string_view pattern) : p_(pattern) {}

  std::string run() {
    std::string out;
    body(Flags{}, out);
    while (at_ < p_.size())  // an unbalanced ")": the rest as it stands
      out += p_[at_++];
    return out;
  }

 private:
  bool at_end() const { return at_ >= p_.size(); }

  // A group's content, up to its closing parenthesis (left unread).
  void body(Flags flags, std::string& out) {
    const std::size_t start = at_;
    if (std::optional<std::vector<Word>> words = plain_words(flags); words && words->size() >= kMinWords) {
      std::vector<Suffix> suffixes;
      for (const Word& word : *words)
        suffixes.push_back({&word, 0});
      out += emit(suffixes);
      return;
    }
    at_ = start;
    while (!at_end() && p_[at_] != ')') {
      const char c = p_[at_];
      if (c == '\\') {
        out += p_.substr(at_, 2);
        at_ += 2;
      } else if (c == '[') {
        copy_class(out);
      } else if (c == '(') {
        if (group(flags, out))
          return;  // an isolated option took the rest of the group
      } else if (c == '#' && flags.extended) {
        while (!at_end() && p_[at_] != '\n')
          out += p_[at_++];
      } else {
        out += p_[at_++];
      }
    }
  }

  // Copies one group; true when it was an isolated option, which has then
  // also copied the rest of the enclosing group.
  bool group(Flags flags, std::string& out) {
    const std::string_view rest = p_.substr(at_);
    std::size_t prefix = 1;
    if (rest.starts_with("(?#")) {
      copy_verbatim_group(out);
      return false;
    }
    if (rest.starts_with("(?:") || rest.starts_with("(?>") || rest.starts_with("(?=") || rest.starts_with("(?!")) {
      prefix = 3;
    } else if (rest.starts_with("(?<=") || rest.starts_with("(?<!")) {
      prefix = 4;
    } else if (rest.starts_with("(?<") || rest.starts_with("(?'")) {
      const std::size_t close = rest.find(rest[2] == '<' ? '>' : '\'', 3);
      if (close == std::string_view::npos) {
        copy_verbatim_group(out);
        return false;
      }
      prefix = close + 1;
    } else if (rest.starts_with("(?")) {
      std::size_t i = 2;
      bool on = true;
      Flags changed = flags;
      for (; i < rest.size() && rest[i] != ':' && rest[i] != ')'; ++i) {
        switch (rest[i]) {
          case '-': on = false; break;
          case 'i': changed.ignore_case = on; break;
          case 'x': changed.extended = on; break;
          case 'm': break;
          default: changed.unknown = true; break;
        }
      }
      if (i >= rest.size() || changed.unknown) {
        copy_verbatim_group(out);
        return false;
      }
      out += rest.substr(0, i + 1);
      at_ += i + 1;
      if (rest[i] == ')') {
        body(changed, out);
        return true;
      }
      flags = changed;
      prefix = 0;
    }
    out += rest.substr(0, prefix);
    at_ += prefix;
    body(flags, out);
    if (!at_end())
      out += p_[at_++];
    return false;
  }

  void copy_class(std::string& out) {
    const std::size_t start = at_++;
    if (!at_end() && p_[at_] == '^')
      ++at_;
    if (!at_end() && p_[at_] == ']')
      ++at_;
    int depth = 1;
    while (!at_end() && depth > 0) {
      const char c = p_[at_];
      if (c == '\\')
        ++at_;
      else if (c == '[')
        ++depth;
      else if (c == ']')
        --depth;
      ++at_;
    }
    at_ = std::min(at_, p_.size());
    out += p_.substr(start, at_ - start);
  }

  void copy_verbatim_group(std::string& out) {
    const std::size_t start = at_++;
    int depth = 1;
    while (!at_end() && depth > 0) {
      const char c = p_[at_];
      if (c == '\\') {
        at_ += 2;
        continue;
      }
      if (c == '[') {
        std::string ignored;
        copy_class(ignored);
        continue;
      }
      if (c == '(')
        ++depth;
      else if (c == ')')
        --depth;
      ++at_;
    }
    at_ = std::min(at_, p_.size());
    out += p_.substr(start, at_ - start);
  }

  // The content as words, when it is nothing but plain words between bars.
  std::optional<std::vector<Word>> plain_words(const Flags& flags) {
    if (flags.extended || flags.unknown)
      return std::nullopt;
    std::vector<Word> words(1);
    while (!at_end() && p_[at_] != ')') {
      const char c = p_[at_];
      if (c == '|') {
        words.emplace_back();
        ++at_;
        continue;
      }
      std::string spelling;
      char character = c;
      if (c == '\\' && at_ + 1 < p_.size() && is_escapable(p_[at_ + 1])) {
        character = p_[at_ + 1];
        spelling = p_.substr(at_, 2);
      } else if (is_plain(c)) {
        spelling = std::string(1, c);
      } else {
        return std::nullopt;
      }
      at_ += spelling.size();
      const char key = flags.ignore_case ? lower(character) : character;
      Word& word = words.back();
      if (flags.ignore_case && !word.empty() && folds_as_pair(word.back().key.back(), key)) {
        word.back().spelling += spelling;
        word.back().key += key;
      } else {
        word.push_back({spelling, std::string(1, key)});
      }
    }
    return words;
  }

  std::string_view p_;
  std::size_t at_ = 0;
};

}  // namespace

std::string factor_word_alternations(std::string_view pattern) { return Rewriter(pattern).run(); }

}  // namespace quillnest::render
