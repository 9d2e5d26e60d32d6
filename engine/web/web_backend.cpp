/*
 * Hands the engine's requests to the functions declared in js.h, passing strings as C pointers and
 * reading answers back through out arrays or return values. It keeps no state of its own.
 */
#include "engine/web/web_backend.h"

#include <cstdlib>

#include "engine/web/js.h"

namespace engine::web {

Size WebBackend::measure(const std::string& text, const TextStyle& style) {
  float out[2] = {0, 0};
  dolve_measure(text.c_str(), style.font.c_str(), style.size, style.wrapWidth, out);
  return {out[0], out[1]};
}

int WebBackend::loadSound(const std::string& file) { return dolve_load_sound(file.c_str()); }

void WebBackend::playSound(int handle) {
  if (handle >= 0) dolve_play_sound(handle);
}

void WebBackend::vibrate() { dolve_vibrate(); }

void WebBackend::openUrl(const std::string& url) { dolve_open_url(url.c_str()); }

bool WebBackend::shareSheet(const std::string& text, const std::string& url) {
  return dolve_share_sheet(text.c_str(), url.c_str()) != 0;
}

void WebBackend::setClipboard(const std::string& text) { dolve_set_clipboard(text.c_str()); }

std::string pageOption(const std::string& name, bool* present) {
  // A null answer means the option is absent; an empty string means it is there without a value.
  // The buffer is ours to free once copied.
  char* v = dolve_page_option(name.c_str());
  if (present) *present = v != nullptr;
  if (!v) return {};
  std::string out = v;
  std::free(v);
  return out;
}

}  // namespace engine::web
