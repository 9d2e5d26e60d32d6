#pragma once
/// What "Post" does on a machine without the phones' share sheets: the web pages of Twitter
/// and Facebook that compose a post, with every value percent-encoded.

#include <string>
#include <string_view>

#include "engine/popups.h"

namespace engine {

/// Percent-encodes every byte but the unreserved characters (letters, digits, - . _ ~).
std::string percentEncode(std::string_view text);

/// The address that composes the post: Twitter's intent with the text and the link,
/// Facebook's share page for the link with the message as its quote. Empty for the generic
/// popup, which has no page.
std::string composeAddress(const ShareRequest& request);

}  // namespace engine
