#pragma once
/// Text that comes from outside the game (a server's answer, a file, the system's user name) is
/// UTF-8 of any quality, or none; these make it text the game can show and write, and cut it
/// by characters, never inside one.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

/// j as JSON text (indented by indent spaces, or on one line when -1), which never fails: an
/// ill-formed byte in a string is written as U+FFFD. Every dump, record and file goes this way.
std::string jsonText(const nlohmann::json& j, int indent = -1);

}  // namespace engine

namespace engine::utf8 {

/// The length in bytes of the well-formed character that starts at s[i], or 0 when none does
/// (a stray or missing continuation byte, an overlong form, a surrogate, past U+10FFFF).
std::size_t sequenceAt(std::string_view s, std::size_t i);
/// True when s is well-formed UTF-8 throughout.
bool valid(std::string_view s);
/// s made showable: each ill-formed byte becomes "?", each control character (a line break, a
/// tab, DEL, the C1 controls) a space.
std::string clean(std::string_view s);
/// s with each ill-formed byte as "?", and nothing else changed.
std::string repaired(std::string_view s);
/// The characters (code points) of s, each as its bytes; an ill-formed byte is one of its own.
std::vector<std::string> characters(std::string_view s);
/// How many characters s has.
std::size_t length(std::string_view s);
/// The first n characters of s; combining marks stay with the letter they follow.
std::string prefix(std::string_view s, std::size_t n);
/// The last n characters of s, starting at a letter rather than at the marks on one.
std::string suffix(std::string_view s, std::size_t n);
/// s without its last character and the marks on it.
void popBack(std::string& s);

}  // namespace engine::utf8
