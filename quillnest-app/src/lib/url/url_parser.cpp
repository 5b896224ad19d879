// The basic URL parser's state machine, without state overrides (no
// setters). The input is walked byte by byte: every character that steers
// the machine is ASCII, and percent-encoding a code point is encoding its
// UTF-8 bytes.
#include <cstdint>
#include <limits>

#include "url/ascii.hpp"
#include "url/host.hpp"
#include "url/percent.hpp"
#include "url/url.hpp"

namespace quillnest::url {

namespace {

constexpr int kEof = -1;

// States of the machine; each looks at one byte, or at kEof once the input is used up.
enum class State {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};


// None for "file" and for schemes that are not special, so a port given with the latter is always
// kept.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool is_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_drive_letter(std::string_view s) { return is_drive_letter(s) && s[1] == ':'; }
// The letter must stand alone as a segment: "C:/x" and "C|" match, "C:x" does not.
bool starts_with_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

// Only `a` is lowered, so `b` must be given in lower case.
bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != b[i]) return false;
  return true;
}
bool is_single_dot(std::string_view s) { return s == "." || ascii_iequals(s, "%2e"); }
bool is_double_dot(std::string_view s) {
  return s == ".." || ascii_iequals(s, ".%2e") || ascii_iequals(s, "%2e.") || ascii_iequals(s, "%2e%2e");
}

void shorten_path(Url& url) {
  if (url.scheme == "file" && url.path.size() == 1 && is_normalized_drive_letter(url.path[0])) return;
  if (!url.path.empty()) url.path.pop_back();
}

// Leading and trailing C0 controls and spaces go; tabs and line breaks go
// wherever they are.
std::string clean_input(std::string_view input) {
  size_t begin = 0, end = input.size();
  while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) --end;
  std::string out;
  out.reserve(end - begin);
  for (size_t i = begin; i < end; ++i)
    if (input[i] != '\t' && input[i] != '\n' && input[i] != '\r') out += input[i];
  return out;
}

// Runs once over one input. Each handler consumes the byte at p_ or steps p_ back so that the next
// state sees the same byte again. `base_` is not owned and must outlive run(), which moves the
// result out.
class Parser {
 public:
  Parser(std::string input, const Url* base) : in_(std::move(input)), base_(base) {}

  Url run() {
    for (;;) {
      step(at(p_));
      // The end of the input is a step of its own, in which states flush what they gathered. A
      // state that steps back from it keeps the loop going, so the next state sees the end as
      // well.
      if (p_ >= size()) break;
      ++p_;
    }
    return std::move(url_);
  }

 private:
  // Signed, because p_ can be -1 between two steps and is compared with it.
  std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(in_.size()); }
  int at(std::ptrdiff_t i) const { return i >= 0 && i < size() ? static_cast<unsigned char>(in_[i]) : kEof; }
  std::string_view remaining() const {
    return p_ + 1 < size() ? std::string_view(in_).substr(static_cast<size_t>(p_ + 1)) : std::string_view();
  }
  std::string_view from_pointer() const {
    return p_ < size() ? std::string_view(in_).substr(static_cast<size_t>(p_)) : std::string_view();
  }
  bool special() const { return url_.is_special(); }
  // The characters that end an authority, a host or a port.
  bool ends_authority(int c) const {
    return c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\');
  }
  bool is_slash(int c) const { return c == '/' || (special() && c == '\\'); }

  void step(int c) {
    switch (state_) {
      case State::SchemeStart: return scheme_start(c);
      case State::Scheme: return scheme(c);
      case State::NoScheme: return no_scheme(c);
      case State::SpecialRelativeOrAuthority:
        if (c == '/' && remaining().starts_with('/')) {
          state_ = State::SpecialAuthorityIgnoreSlashes;
          ++p_;
        } else {
          state_ = State::Relative;
          --p_;
        }
        return;
      case State::PathOrAuthority:
        if (c == '/') {
          state_ = State::Authority;
        } else {
          state_ = State::Path;
          --p_;
        }
        return;
      case State::Relative: return relative(c);
      case State::RelativeSlash: return relative_slash(c);
      case State::SpecialAuthoritySlashes:
        state_ = State::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && remaining().starts_with('/'))
          ++p_;
        else
          --p_;
        return;
      case State::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state_ = State::Authority;
          --p_;
        }
        return;
      case State::Authority: return authority(c);
      case State::Host: return host(c);
      case State::Port: return port(c);
      case State::File: return file(c);
      case State::FileSlash: return file_slash(c);
      case State::FileHost: return file_host(c);
      case State::PathStart: return path_start(c);
      case State::Path: return path(c);
      case State::OpaquePath: return opaque_path(c);
      case State::Query: return query(c);
      case State::Fragment:
        if (c != kEof) append_encoded(*url_.fragment, static_cast<unsigned char>(c), EncodeSet::Fragment);
        return;
    }
  }

  void scheme_start(int c) {
    if (is_ascii_alpha(c)) {
      buffer_ += ascii_lower(static_cast<char>(c));
      state_ = State::Scheme;
    } else {
      state_ = State::NoScheme;
      --p_;
    }
  }

  void scheme(int c) {
    if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
      buffer_ += ascii_lower(static_cast<char>(c));
      return;
    }
    if (c != ':') {
      buffer_.clear();
      state_ = State::NoScheme;
      // What looked like a scheme was none, so the input is read again from its start; run() adds
      // the one that makes this 0.
      p_ = -1;
      return;
    }
    // Set before the tests below, since special() looks at url_.scheme.
    url_.scheme = std::move(buffer_);
    buffer_.clear();
    if (url_.scheme == "file") {
      state_ = State::File;
    } else if (special() && base_ && base_->scheme == url_.scheme) {
      state_ = State::SpecialRelativeOrAuthority;
    } else if (special()) {
      state_ = State::SpecialAuthoritySlashes;
    } else if (remaining().starts_with('/')) {
      state_ = State::PathOrAuthority;
      ++p_;
    } else {
      // Neither special nor followed by a slash, as in "mailto:x", so the rest is kept as one text
      // and not split into segments.
      url_.opaque_path.emplace();
      state_ = State::OpaquePath;
    }
  }

  void no_scheme(int c) {
    if (!base_) throw ParseError(kRelativeUrlWithoutBase);
    // A base with an opaque path has no segments to resolve against, so only a fragment can be
    // added: "#x" on "mailto:a" gives "mailto:a#x".
    if (base_->opaque_path && c != '#') throw ParseError(kRelativeUrlWithCannotBeABaseBase);
    if (base_->opaque_path) {
      url_.scheme = base_->scheme;
      url_.opaque_path = base_->opaque_path;
      url_.query = base_->query;
      url_.fragment.emplace();
      state_ = State::Fragment;
    } else {
      state_ = base_->scheme == "file" ? State::File : State::Relative;
      --p_;
    }
  }

  void copy_base_authority() {
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host = base_->host;
    url_.port = base_->port;
  }

  void relative(int c) {
    // Must come before is_slash(), which accepts a backslash only for a special scheme.
    url_.scheme = base_->scheme;
    if (is_slash(c)) {
      state_ = State::RelativeSlash;
      return;
    }
    copy_base_authority();
    url_.path = base_->path;
    // An empty reference keeps the base's path and query; the base's fragment is never taken over.
    url_.query = base_->query;
    if (c == '?') {
      url_.query.emplace();
      state_ = State::Query;
    } else if (c == '#') {
      url_.fragment.emplace();
      state_ = State::Fragment;
    } else if (c != kEof) {
      url_.query.reset();
      // The base's last segment gives way to the new one: "c" on "/a/b" gives "/a/c".
      shorten_path(url_);
      state_ = State::Path;
      --p_;
    }
  }

  void relative_slash(int c) {
    if (special() && (c == '/' || c == '\\')) {
      state_ = State::SpecialAuthorityIgnoreSlashes;
    } else if (c == '/') {
      state_ = State::Authority;
    } else {
      // One slash keeps the base's host but starts a new path, so neither path nor query is
      // copied.
      copy_base_authority();
      state_ = State::Path;
      --p_;
    }
  }

  void authority(int c) {
    if (c == '@') {
      // An earlier "@" turned out to belong to the user information. In "a@b@c" the second one
      // makes the buffer "%40b", the username becomes "a%40b", and c is left as the host.
      if (at_sign_seen_) buffer_.insert(0, "%40");
      at_sign_seen_ = true;
      for (char b : buffer_) {
        // Only the first colon separates the name from the password; later ones are encoded into
        // the password.
        if (b == ':' && !password_token_seen_) {
          password_token_seen_ = true;
          continue;
        }
        append_encoded(password_token_seen_ ? url_.password : url_.username, static_cast<unsigned char>(b),
                       EncodeSet::Userinfo);
      }
      buffer_.clear();
    } else if (ends_authority(c)) {
      if (at_sign_seen_ && buffer_.empty()) throw ParseError(kEmptyHost);
      p_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
      buffer_.clear();
      state_ = State::Host;
    } else {
      buffer_ += static_cast<char>(c);
    }
  }

  void host(int c) {
    // Colons inside brackets belong to an IPv6 address and do not start a port.
    if (c == ':' && !inside_brackets_) {
      if (buffer_.empty()) throw ParseError(kEmptyHost);
      url_.host = parse_host(buffer_, !special());
      buffer_.clear();
      state_ = State::Port;
    } else if (ends_authority(c)) {
      --p_;
      if (special() && buffer_.empty()) throw ParseError(kEmptyHost);
      url_.host = parse_host(buffer_, !special());
      buffer_.clear();
      state_ = State::PathStart;
    } else {
      if (c == '[') inside_brackets_ = true;
      if (c == ']') inside_brackets_ = false;
      buffer_ += static_cast<char>(c);
    }
  }

  void port(int c) {
    if (is_ascii_digit(c)) {
      buffer_ += static_cast<char>(c);
      return;
    }
    if (!ends_authority(c)) throw ParseError(kInvalidPort);
    if (!buffer_.empty()) {
      std::uint32_t value = 0;
      for (char d : buffer_) {
        value = value * 10 + static_cast<std::uint32_t>(d - '0');
        // Checked after each digit, so a long run of digits cannot overflow the 32-bit value;
        // leading zeros do no harm.
        if (value > std::numeric_limits<std::uint16_t>::max()) throw ParseError(kInvalidPort);
      }
      auto port = static_cast<std::uint16_t>(value);
      if (port == default_port(url_.scheme))
        url_.port.reset();
      else
        url_.port = port;
      buffer_.clear();
    }
    state_ = State::PathStart;
    --p_;
  }

  void file(int c) {
    url_.scheme = "file";
    url_.host = "";
    if (c == '/' || c == '\\') {
      state_ = State::FileSlash;
      return;
    }
    if (base_ && base_->scheme == "file") {
      url_.host = base_->host;
      url_.path = base_->path;
      url_.query = base_->query;
      if (c == '?') {
        url_.query.emplace();
        state_ = State::Query;
      } else if (c == '#') {
        url_.fragment.emplace();
        state_ = State::Fragment;
      } else if (c != kEof) {
        url_.query.reset();
        // A drive letter in the reference replaces the base's whole path; anything else replaces
        // only its last segment.
        if (!starts_with_drive_letter(from_pointer()))
          shorten_path(url_);
        else
          url_.path.clear();
        state_ = State::Path;
        --p_;
      }
      return;
    }
    state_ = State::Path;
    --p_;
  }

  void file_slash(int c) {
    if (c == '/' || c == '\\') {
      state_ = State::FileHost;
      return;
    }
    if (base_ && base_->scheme == "file") {
      url_.host = base_->host;
      if (!starts_with_drive_letter(from_pointer()) && !base_->path.empty() &&
          is_normalized_drive_letter(base_->path[0]))
        url_.path.push_back(base_->path[0]);
    }
    state_ = State::Path;
    --p_;
  }

  void file_host(int c) {
    if (!(c == kEof || c == '/' || c == '\\' || c == '?' || c == '#')) {
      buffer_ += static_cast<char>(c);
      return;
    }
    --p_;
    if (is_drive_letter(buffer_)) {
      // The drive letter stays in the buffer and becomes the first segment.
      state_ = State::Path;
    } else if (buffer_.empty()) {
      url_.host = "";
      state_ = State::PathStart;
    } else {
      std::string host = parse_host(buffer_, false);
      // "localhost" means this machine, which a file URL writes as an empty host.
      url_.host = host == "localhost" ? "" : std::move(host);
      buffer_.clear();
      state_ = State::PathStart;
    }
  }

  void path_start(int c) {
    if (special()) {
      state_ = State::Path;
      if (c != '/' && c != '\\') --p_;
    } else if (c == '?') {
      url_.query.emplace();
      state_ = State::Query;
    } else if (c == '#') {
      url_.fragment.emplace();
      state_ = State::Fragment;
    } else if (c != kEof) {
      state_ = State::Path;
      if (c != '/') --p_;
    }
  }

  void path(int c) {
    if (!(is_slash(c) || c == kEof || c == '?' || c == '#')) {
      // Dots are not encoded and "%2e" is left as it is, so the dot tests below see both
      // spellings.
      append_encoded(buffer_, static_cast<unsigned char>(c), EncodeSet::Path);
      return;
    }
    if (is_double_dot(buffer_)) {
      shorten_path(url_);
      // With no slash after the dots, an empty segment keeps the trailing slash: "/a/b/.." gives
      // "/a/" and not "/a".
      if (!is_slash(c)) url_.path.emplace_back();
    } else if (is_single_dot(buffer_)) {
      if (!is_slash(c)) url_.path.emplace_back();
    } else {
      // Only the first segment can be a drive; "C|" is stored as "C:", the form that shorten_path
      // protects.
      if (url_.scheme == "file" && url_.path.empty() && is_drive_letter(buffer_)) buffer_[1] = ':';
      url_.path.push_back(std::move(buffer_));
    }
    // Needed on each branch: the dots are still in the buffer, and a string that was moved from
    // has no promised content.
    buffer_.clear();
    if (c == '?') {
      url_.query.emplace();
      state_ = State::Query;
    } else if (c == '#') {
      url_.fragment.emplace();
      state_ = State::Fragment;
    }
  }

  void opaque_path(int c) {
    if (c == '?') {
      url_.query.emplace();
      state_ = State::Query;
    } else if (c == '#') {
      url_.fragment.emplace();
      state_ = State::Fragment;
    } else if (c == ' ') {
      // Encoded before a query or fragment, so that the path never ends in
      // a bare space, which would not read back the same.
      std::string_view rest = remaining();
      *url_.opaque_path += rest.starts_with('?') || rest.starts_with('#') ? "%20" : " ";
    } else if (c != kEof) {
      append_encoded(*url_.opaque_path, static_cast<unsigned char>(c), EncodeSet::C0Control);
    }
  }

  void query(int c) {
    if (c == '#' || c == kEof) {
      // The query is gathered raw and encoded once it is complete; a special scheme also has "'"
      // encoded.
      append_encoded(*url_.query, buffer_, special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
      buffer_.clear();
      if (c == '#') {
        url_.fragment.emplace();
        state_ = State::Fragment;
      }
    } else {
      buffer_ += static_cast<char>(c);
    }
  }

  std::string in_;
  const Url* base_;
  Url url_;
  State state_ = State::SchemeStart;
  // Holds the text of the part being read. A state that is done with it must empty it, as the next
  // one appends to it; only a drive letter found in a file URL's host place is handed on.
  std::string buffer_;
  // Index of the current byte; run() adds 1 after each step, so a handler that moves it aims one
  // short.
  std::ptrdiff_t p_ = 0;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
};

}  // namespace

Url parse(std::string_view input, const Url* base) {
  // Measured on the raw input, before cleaning makes a copy of it.
  if (input.size() > std::numeric_limits<std::uint32_t>::max()) throw ParseError(kOverflow);
  return Parser(clean_input(input), base).run();
}

}  // namespace quillnest::url
