#pragma once
// The Tuya local protocol's frames and payloads (versions 3.1, 3.3, 3.4 and 3.5), for both ends
// of a connection: what the client sends and what a device answers go through the same forms.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tuya {

enum Command : uint32_t {
  SESS_KEY_NEG_START = 0x03,
  SESS_KEY_NEG_RESP = 0x04,
  SESS_KEY_NEG_FINISH = 0x05,
  CONTROL = 0x07,
  STATUS = 0x08,
  HEART_BEAT = 0x09,
  DP_QUERY = 0x0a,
  CONTROL_NEW = 0x0d,
  DP_QUERY_NEW = 0x10,
};

enum class Version { v31, v33, v34, v35 };
// 3.1, 3.3, 3.4 or 3.5 (to a tenth); no value for any other.
std::optional<Version> version_of(double v);
std::string_view version_text(Version v);

inline constexpr uint32_t PREFIX = 0x000055AA;
inline constexpr uint32_t SUFFIX = 0x0000AA55;
inline constexpr std::size_t HEADER_SIZE = 16;  // prefix, sequence, command, length
// 3.5: prefix, two reserved bytes, sequence, command, length; then a 12-byte nonce, the
// AES-128-GCM cipher text and its 16-byte tag. The header after the prefix is authenticated.
inline constexpr uint32_t PREFIX_35 = 0x00006699;
inline constexpr uint32_t SUFFIX_35 = 0x00009966;
inline constexpr std::size_t HEADER_SIZE_35 = 18;
inline constexpr std::size_t NONCE_SIZE = 12, TAG_SIZE = 16;
inline constexpr std::size_t MAX_FRAME = 64 * 1024;

struct Frame {
  uint32_t seq = 0;
  uint32_t cmd = 0;
  std::optional<uint32_t> retcode;  // only in some of what a device sends
  std::string payload;              // 3.5: the plain text inside the cipher
};

// How a frame is sealed: a CRC32 at its end (3.1, 3.3), an HMAC-SHA256 under a key (3.4), or
// AES-128-GCM under a key (3.5). The key is the local key while the session key is negotiated,
// the session key afterwards.
struct Seal {
  enum Kind { checksum, hmac, gcm } kind = checksum;
  std::string key;
  static Seal crc() { return {}; }
  static Seal with(std::string_view k) { return {hmac, std::string(k)}; }
  static Seal aead(std::string_view k) { return {gcm, std::string(k)}; }
  std::size_t header_size() const { return kind == gcm ? HEADER_SIZE_35 : HEADER_SIZE; }
};
Seal seal_for(Version v, std::string_view key);

enum class Fault { bad_prefix, too_large, bad_length, bad_suffix, bad_crc, bad_hmac, bad_tag };
struct FrameError : std::runtime_error {
  FrameError(Fault f, const char* what) : std::runtime_error(what), fault(f) {}
  Fault fault;
};

// nonce: 3.5's, 12 bytes; empty takes a random one.
std::string encode(const Frame& f, const Seal& seal, std::string_view nonce = {});
// The whole frame's size from its first seal.header_size() bytes. Throws FrameError (bad
// prefix, a length over MAX_FRAME or too short for the seal and suffix).
std::size_t frame_size(std::string_view header, const Seal& seal);
// One whole frame. with_retcode: what a device sends, whose payload may begin with a return
// code; it is taken as one only when its top three bytes are zero, as devices leave it out of
// many replies. verify = false reads a frame whose seal does not match (a device with another
// key still answers; a 3.5 frame then comes with an empty payload). Throws FrameError.
Frame decode(std::string_view bytes, bool with_retcode, const Seal& seal, bool verify = true);

// AES-128-ECB; with pad, PKCS#7. A key that is not 16 bytes throws std::invalid_argument.
std::string aes_encrypt(std::string_view key, std::string_view plain, bool pad = true);
// No value when the text does not decrypt (length, padding).
std::optional<std::string> aes_decrypt(std::string_view key, std::string_view cipher, bool pad = true);
uint32_t crc32(std::string_view bytes);

// A command's payload as it goes into a frame, from its JSON text (key: the local key, or the
// session key of 3.4 and 3.5; 3.5 encrypts the whole frame instead).
std::string seal_payload(Version v, uint32_t cmd, std::string_view key, std::string_view text);
struct Opened {
  std::string text;
  bool encrypted = false;
};
// The JSON text of a payload; no value when it does not decrypt or its signature is not the key's.
std::optional<Opened> open_payload(Version v, std::string_view key, std::string_view payload);

// 3.4 and 3.5: the session key both ends derive from the two nonces.
std::string session_key(Version v, std::string_view local_key, std::string_view local_nonce,
                        std::string_view remote_nonce);
// The version and twelve zero bytes that some payloads carry ahead of their data; removed when
// there.
void drop_version_header(Version v, std::string& payload);

}  // namespace tuya
