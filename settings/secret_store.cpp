#include "settings/secret_store.h"

#include "base/json_io.h"
#include "platform/protect.h"

#include <openssl/evp.h>

#include <fstream>
#include <sstream>

namespace secret_store {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMagicProtected = "VTX1";
constexpr std::string_view kMagicPlain = "VTX0";

bool b64_char(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
}

// Standard base64; bytes outside the alphabet (line ends included) are skipped.
std::optional<std::string> b64_decode(std::string_view in) {
  std::string clean;
  clean.reserve(in.size());
  for (unsigned char c : in)
    if (b64_char(c)) clean += static_cast<char>(c);
  if (clean.size() % 4 != 0) return std::nullopt;
  std::string out(clean.size() / 4 * 3 + 3, '\0');
  EVP_ENCODE_CTX* ctx = EVP_ENCODE_CTX_new();
  if (!ctx) return std::nullopt;
  EVP_DecodeInit(ctx);
  int n1 = 0, n2 = 0;
  int rc = EVP_DecodeUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n1,
                            reinterpret_cast<const unsigned char*>(clean.data()), static_cast<int>(clean.size()));
  bool ok = rc >= 0 && EVP_DecodeFinal(ctx, reinterpret_cast<unsigned char*>(out.data()) + n1, &n2) == 1;
  EVP_ENCODE_CTX_free(ctx);
  if (!ok) return std::nullopt;
  out.resize(static_cast<std::size_t>(n1 + n2));
  return out;
}

std::optional<json> decode(const fs::path& path) {
  auto bytes = json_io::read_bytes(path);
  if (!bytes) return std::nullopt;
  std::string_view b = *bytes;
  std::optional<std::string> plain;
  if (b.substr(0, 4) == kMagicProtected) plain = platform::data_protection().unprotect(b.substr(4));
  else if (b.substr(0, 4) == kMagicPlain) plain = b64_decode(b.substr(4));
  if (!plain) return std::nullopt;
  auto parsed = json_io::parse(*plain);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return parsed;
}

}  // namespace

json load(const fs::path& path) {
  auto v = decode(path);
  return v ? *v : json::object();
}

bool unreadable(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  return !decode(path).has_value();
}

bool save(const fs::path& path, const json& data) {
  // Dumped first: a value that is not JSON-able fails before anything is touched.
  std::string text = (data.is_null() || data.empty()) ? std::string("{}") : json_io::dump_line(data);
  auto sealed = platform::data_protection().protect(text);
  if (!sealed) return false;
  std::string content(kMagicProtected);
  content += *sealed;
  json_io::write_atomic(path, content);
  return true;
}

}  // namespace secret_store
