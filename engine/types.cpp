/*
 * Converts platforms to and from their lower-case names by exact, case-sensitive match.
 */
#include "engine/types.h"

namespace engine {

// On failure out is left untouched, so the caller's earlier value stays.
bool parsePlatform(const std::string& text, Platform& out) {
  if (text == "android")
    out = Platform::Android;
  else if (text == "ios")
    out = Platform::iOS;
  else if (text == "other")
    out = Platform::Other;
  else
    return false;
  return true;
}

const char* platformName(Platform p) {
  switch (p) {
    case Platform::Android:
      return "android";
    case Platform::iOS:
      return "ios";
    case Platform::Other:
      break;
  }
  return "other";
}

}  // namespace engine
