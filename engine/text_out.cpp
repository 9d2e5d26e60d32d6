/*
 * Gives TextOut its sinks: stdio on the page, elsewhere a stream held by reference, which must
 * outlive the TextOut and every copy of it.
 */
#include "engine/text_out.h"

#ifdef __EMSCRIPTEN__
#include <cstdio>
#else
#include <iostream>
#endif

namespace engine {

#ifdef __EMSCRIPTEN__
TextOut TextOut::standardError() {
  return TextOut([](std::string_view s) { std::fwrite(s.data(), 1, s.size(), stderr); });
}
#else
TextOut::TextOut(std::ostream& out)
    : sink_([&out](std::string_view s) {
        out << s;
        if (!s.empty() && s.back() == '\n') out.flush();
      }) {}

TextOut TextOut::standardError() { return TextOut(std::cerr); }
#endif

}  // namespace engine
