/*
 * Walks byte strings one character at a time, with sequenceAt() as the single judge of what is
 * well-formed. Loops step by its result, or by one byte when it is 0, so they get past bad input;
 * valid() stops there instead. The functions that count or cut use pieces(), which indexes the
 * whole string on each call and flags combining marks, so that a cut can avoid parting them from
 * their letter.
 */
#include "engine/utf8.h"

namespace engine {

std::string jsonText(const nlohmann::json& j, int indent) {
  return j.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace engine

namespace engine::utf8 {

namespace {

// char may be signed; without the cast a byte such as 0xc3 could become a huge unsigned value and
// fail the range tests.
unsigned byteAt(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// The code point of the well-formed character of n bytes at s[i].
char32_t decode(std::string_view s, std::size_t i, std::size_t n) {
  unsigned lead = byteAt(s, i);
  // The lead byte gives its low bits, each later byte six more: c3 a9 gives 3, then 3 * 64 + 0x29
  // = 0xe9.
  char32_t c = n == 1 ? lead : n == 2 ? lead & 0x1f : n == 3 ? lead & 0x0f : lead & 0x07;
  for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (byteAt(s, i + k) & 0x3f);
  return c;
}

// Marks drawn on the letter before them (accents written apart, as some keyboards send them).
bool combining(char32_t c) {
  return (c >= 0x0300 && c <= 0x036f) || (c >= 0x1ab0 && c <= 0x1aff) || (c >= 0x1dc0 && c <= 0x1dff) ||
         (c >= 0x20d0 && c <= 0x20ff) || (c >= 0xfe20 && c <= 0xfe2f);
}

struct Piece {
  std::size_t at, size;
  bool mark;
};

// s cut into characters; an ill-formed byte is a piece of its own.
std::vector<Piece> pieces(std::string_view s) {
  std::vector<Piece> out;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = sequenceAt(s, i);
    bool mark = n > 0 && combining(decode(s, i, n));
    out.push_back({i, n ? n : 1, mark});
    i += n ? n : 1;
  }
  return out;
}

}  // namespace

std::size_t sequenceAt(std::string_view s, std::size_t i) {
  if (i >= s.size()) return 0;
  unsigned b = byteAt(s, i);
  if (b < 0x80) return 1;
  std::size_t n;
  unsigned low = 0x80, high = 0xbf;  // the bounds of the second byte
  if (b >= 0xc2 && b <= 0xdf) {
    n = 2;
  } else if (b >= 0xe0 && b <= 0xef) {
    n = 3;
    if (b == 0xe0) low = 0xa0;   // overlong
    if (b == 0xed) high = 0x9f;  // surrogates
  } else if (b >= 0xf0 && b <= 0xf4) {
    n = 4;
    if (b == 0xf0) low = 0x90;   // overlong
    if (b == 0xf4) high = 0x8f;  // past U+10FFFF
  } else {
    return 0;
  }
  // Tested before the loop reads on, so a character cut off by the end of s counts as ill-formed.
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    unsigned c = byteAt(s, i + k);
    if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xbf)) return 0;
  }
  return n;
}

bool valid(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = sequenceAt(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string clean(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = sequenceAt(s, i);
    if (n == 0) {
      out += '?';
      ++i;
      continue;
    }
    char32_t c = decode(s, i, n);
    // One space replaces the whole character, so the three bytes of U+2028 shrink to one.
    if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || c == 0x2028 || c == 0x2029)
      out += ' ';
    else
      out.append(s.substr(i, n));
    i += n;
  }
  return out;
}

std::string repaired(std::string_view s) {
  if (valid(s)) return std::string(s);
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = sequenceAt(s, i);
    out.append(n ? s.substr(i, n) : std::string_view("?"));
    i += n ? n : 1;
  }
  return out;
}

std::vector<std::string> characters(std::string_view s) {
  std::vector<std::string> out;
  for (const Piece& p : pieces(s)) out.emplace_back(s.substr(p.at, p.size));
  return out;
}

std::size_t length(std::string_view s) { return pieces(s).size(); }

std::string prefix(std::string_view s, std::size_t n) {
  std::vector<Piece> all = pieces(s);
  if (n >= all.size()) return std::string(s);
  // n counts marks too, so the cut may move on: for e, U+0301, x and n = 1 it goes from 1 to 2 and
  // keeps the accent.
  std::size_t end = n;
  while (end < all.size() && all[end].mark) ++end;
  return std::string(s.substr(0, end < all.size() ? all[end].at : s.size()));
}

std::string suffix(std::string_view s, std::size_t n) {
  std::vector<Piece> all = pieces(s);
  if (n >= all.size()) return std::string(s);
  // Marks at the cut are skipped, so fewer than n may come back: e, U+0301, x with n = 2 gives
  // only x.
  std::size_t start = all.size() - n;
  while (start < all.size() && all[start].mark) ++start;
  return std::string(s.substr(start < all.size() ? all[start].at : s.size()));
}

void popBack(std::string& s) {
  std::vector<Piece> all = pieces(s);
  // Steps back over trailing marks, then one letter; a string of marks alone ends up empty.
  std::size_t last = all.size();
  while (last > 0 && all[last - 1].mark) --last;
  if (last > 0) --last;
  s.resize(last < all.size() ? all[last].at : s.size());
}

}  // namespace engine::utf8
