#pragma once
/// Where a piece of text goes (standard error, a test's stream, the page's console), written to
/// with << as to a stream. The page's code links no stream of the standard library: streams
/// bring its locales, a tenth of the page's code, which a phone downloads before the first frame.

#include <concepts>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#ifndef __EMSCRIPTEN__
#include <iosfwd>
#endif

namespace engine {

class TextOut {
 public:
  using Sink = std::function<void(std::string_view)>;
  explicit TextOut(Sink sink) : sink_(std::move(sink)) {}
#ifndef __EMSCRIPTEN__
  /// A desktop stream; it is flushed at the end of every line.
  TextOut(std::ostream& out);  // NOLINT: any stream is a place for text
#endif
  /// The process's standard error (the page's console).
  static TextOut standardError();

  TextOut& operator<<(std::string_view s) {
    sink_(s);
    return *this;
  }
  TextOut& operator<<(const char* s) { return *this << std::string_view(s); }
  TextOut& operator<<(const std::string& s) { return *this << std::string_view(s); }
  TextOut& operator<<(char c) { return *this << std::string_view(&c, 1); }
  template <std::integral T>
  requires(!std::same_as<T, char> && !std::same_as<T, bool>) TextOut& operator<<(T n) {
    return *this << std::to_string(n);
  }

 private:
  Sink sink_;
};

}  // namespace engine
