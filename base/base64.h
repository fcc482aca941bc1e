#pragma once
// Base64 (the standard alphabet, with padding) over OpenSSL's codec.
#include <optional>
#include <string>
#include <string_view>

namespace base64 {

std::string encode(std::string_view bytes);
// No value for text that is not base64 (white space is not allowed).
std::optional<std::string> decode(std::string_view text);

}  // namespace base64
