/*
 * Builds the web address that opens a post form for a share request, chosen by the service's name;
 * message and link pass through the encoder first, so an & or # inside them cannot end a parameter
 * early.
 */
#include "engine/share_links.h"

namespace engine {

std::string percentEncode(std::string_view text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    // Unsigned, since a negative char would make the shift below index outside hex.
    auto c = static_cast<unsigned char>(ch);
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // High half first: a space, 0x20, becomes %20.
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string composeAddress(const ShareRequest& r) {
  if (r.service == "twitter") {
    std::string address = "https://twitter.com/intent/tweet?text=" + percentEncode(r.message);
    if (!r.url.empty()) address += "&url=" + percentEncode(r.url);
    return address;
  }
  if (r.service == "facebook")
    return "https://www.facebook.com/sharer/sharer.php?u=" + percentEncode(r.url) +
           "&quote=" + percentEncode(r.message);
  return {};
}

}  // namespace engine
