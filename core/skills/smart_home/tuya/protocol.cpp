/*
 * Turns commands into wire bytes for four protocol versions and reads them back, keeping no state
 * between calls. Sending takes two steps: seal_payload wraps the JSON text as the version wants
 * it, then encode adds header, seal and suffix. Receiving runs decode and then open_payload.
 * seal_for picks the frame's seal, and 3.5 branches off to its own frame routines because there
 * the frame itself is encrypted. Both ends must use the same version and key. For 3.4 and 3.5,
 * session_key derives a key that then serves in both steps.
 */
#include "core/skills/smart_home/tuya/protocol.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <cmath>
#include <memory>

#include "base/base64.h"
#include "base/sigv4.h"

namespace tuya {

namespace {

// Big-endian, as all header fields, return codes and CRCs are: 0x55AA goes out as 00 00 55 aa.
void put32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}

// Does no bounds check, so the caller must know that at + 4 bytes exist.
uint32_t get32(std::string_view b, std::size_t at) {
  uint32_t v = 0;
  // The cast stops a byte of 0x80 or more from being sign-extended where char is signed, which
  // would set all the higher bits of v.
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

// Covers everything from the prefix to the end of the payload, but not the suffix. Its length must
// agree with tail_size, which counts 32 bytes for an HMAC and 4 for a CRC. The gcm kind never gets
// here, as encode and decode branch off first.
std::string end_seal(std::string_view body, const Seal& seal) {
  if (seal.kind == Seal::hmac) return sigv4::hmac(seal.key, body);
  std::string out;
  put32(out, crc32(body));
  return out;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// One routine for both directions. A wrong key size or a failed set-up throws, while text that
// cannot be processed gives no value, so callers can tell misuse from bad input.
std::optional<std::string> aes(bool encrypt, std::string_view key, std::string_view in, bool pad) {
  if (key.size() != 16) throw std::invalid_argument("an AES-128 key is 16 bytes");
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!ctx) throw std::runtime_error("no cipher context");
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, k, nullptr, encrypt ? 1 : 0) != 1) {
    throw std::runtime_error("AES set-up failed");
  }
  EVP_CIPHER_CTX_set_padding(ctx.get(), pad ? 1 : 0);
  // Padding can add up to a whole block: 10 bytes become 16, and 16 become 32. The spare 16 bytes
  // leave room for that, and the resize below cuts to what was written.
  std::string out(in.size() + 16, '\0');
  int n = 0, tail = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_CipherUpdate(ctx.get(), o, &n, reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), o + n, &tail) != 1) {
    // Reached when decrypted padding is wrong, or when unpadded text is not whole blocks.
    // aes_encrypt turns this into an exception and aes_decrypt passes it on.
    return std::nullopt;
  }
  out.resize(static_cast<std::size_t>(n + tail));
  return out;
}

// AES-128-GCM over the plain text with the header as additional data: cipher text and tag.
std::string gcm_seal(std::string_view key, std::string_view nonce, std::string_view aad, std::string_view plain,
                     bool with_tag = true) {
  if (key.size() != 16) throw std::invalid_argument("an AES-128 key is 16 bytes");
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!ctx) throw std::runtime_error("no cipher context");
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  const auto* iv = reinterpret_cast<const unsigned char*>(nonce.data());
  // The cipher is chosen first, then the nonce length, and only then are key and nonce loaded,
  // because OpenSSL needs the length before it reads the nonce.
  if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, k, iv) != 1) {
    throw std::runtime_error("AES-GCM set-up failed");
  }
  int n = 0;
  // A null output pointer marks the input as additional data: authenticated but not encrypted.
  // session_key passes none, so the call is skipped.
  if (!aad.empty() && EVP_EncryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(aad.data()),
                                        static_cast<int>(aad.size())) != 1) {
    throw std::runtime_error("AES-GCM failed");
  }
  std::string out(plain.size() + TAG_SIZE, '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  int tail = 0;
  // GCM is a stream mode, so the cipher text is as long as the plain text and the tag lands right
  // behind it at o + plain.size(). The tag exists only after the final call.
  if (EVP_EncryptUpdate(ctx.get(), o, &n, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), o + n, &tail) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TAG_SIZE, o + plain.size()) != 1) {
    throw std::runtime_error("AES-GCM failed");
  }
  if (!with_tag) out.resize(plain.size());
  return out;
}

// No value when the tag does not match (another key, or a changed byte).
std::optional<std::string> gcm_open(std::string_view key, std::string_view nonce, std::string_view aad,
                                    std::string_view cipher, std::string_view tag) {
  if (key.size() != 16) return std::nullopt;
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!ctx) throw std::runtime_error("no cipher context");
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  const auto* iv = reinterpret_cast<const unsigned char*>(nonce.data());
  std::string out(cipher.size(), '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  int n = 0, tail = 0;
  std::string t(tag);
  // The expected tag must be set before the final call, which is where it is compared. Plain text
  // already written to out is unverified until then and is dropped on a mismatch.
  if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) != 1 ||
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, k, iv) != 1 ||
      EVP_DecryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(aad.data()),
                        static_cast<int>(aad.size())) != 1 ||
      (!cipher.empty() && EVP_DecryptUpdate(ctx.get(), o, &n, reinterpret_cast<const unsigned char*>(cipher.data()),
                                            static_cast<int>(cipher.size())) != 1) ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TAG_SIZE, t.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), o + n, &tail) != 1) {
    return std::nullopt;
  }
  return out;
}

// Lower-case digits, two a byte, so 32 in all. signature31 depends on both the case and the
// length.
std::string md5_hex(std::string_view data) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), d, &len, EVP_md5(), nullptr) != 1) throw std::runtime_error("MD5 failed");
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < len; ++i) {
    out += digits[d[i] >> 4];
    out += digits[d[i] & 15];
  }
  return out;
}

// 3.1 signs the base64 text with the key: the middle sixteen hex digits of an MD5.
std::string signature31(std::string_view b64, std::string_view key) {
  std::string s = "data=" + std::string(b64) + "||lpv=3.1||" + std::string(key);
  // Digits 8 to 23 of the 32, which are bytes 4 to 11 of the digest.
  return md5_hex(s).substr(8, 16);
}

// The version and twelve zero bytes that stand before a command's data.
std::string version_header(Version v) { return std::string(version_text(v)) + std::string(12, '\0'); }

// Commands whose payload carries the version header (and, in 3.1, the signature).
bool headed(Version v, uint32_t cmd) {
  if (v == Version::v34 || v == Version::v35) return cmd == CONTROL_NEW || cmd == STATUS;
  return cmd == CONTROL || cmd == STATUS;
}

// A device's return code is a small number; text or cipher bytes in its place are not one.
bool looks_like_retcode(std::string_view b, std::size_t at) {
  // Accepts values 0 to 255. JSON text fails at once, since its opening brace makes the top byte
  // 0x7b.
  return b.size() >= at + 4 && (get32(b, at) & 0xFFFFFF00u) == 0;
}

std::string random_bytes(std::size_t n) {
  std::string b(n, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(b.data()), static_cast<int>(n)) != 1) {
    throw std::runtime_error("no random bytes");
  }
  return b;
}

std::string encode35(const Frame& f, const Seal& seal, std::string_view nonce) {
  std::string plain;
  // In 3.5 the return code travels inside the cipher, ahead of the payload, so it is counted in
  // the length and covered by the tag.
  if (f.retcode) put32(plain, *f.retcode);
  plain += f.payload;
  std::string head;
  put32(head, PREFIX_35);
  head += std::string(2, '\0');
  put32(head, f.seq);
  put32(head, f.cmd);
  // Counts nonce, cipher text and tag but not the suffix, unlike the older frames. A 10-byte
  // payload gives 12 + 10 + 16 = 38. It must be final before sealing, because the header is
  // authenticated.
  put32(head, static_cast<uint32_t>(NONCE_SIZE + plain.size() + TAG_SIZE));
  // GCM loses its protection when a nonce repeats under one key, so the default is a fresh random
  // one. A given nonce makes the bytes reproducible.
  std::string iv = nonce.empty() ? random_bytes(NONCE_SIZE) : std::string(nonce);
  if (iv.size() != NONCE_SIZE) throw std::invalid_argument("a 3.5 nonce is 12 bytes");
  // Skips the 4-byte prefix, leaving 14 bytes as additional data. decode35 must cut the same range
  // or no tag will match.
  std::string out = head + iv + gcm_seal(seal.key, iv, std::string_view(head).substr(4), plain);
  put32(out, SUFFIX_35);
  return out;
}

// Checks size, then suffix, then tag, so the fault names the first check that failed. Sequence and
// command stand in the clear and can be read without the right key.
Frame decode35(std::string_view bytes, bool with_retcode, const Seal& seal, bool verify) {
  std::size_t size = frame_size(bytes, seal);
  if (bytes.size() != size) throw FrameError(Fault::bad_length, "length does not match");
  if (get32(bytes, size - 4) != SUFFIX_35) throw FrameError(Fault::bad_suffix, "bad suffix");
  Frame f;
  f.seq = get32(bytes, 6);
  f.cmd = get32(bytes, 10);
  std::string_view aad = bytes.substr(4, HEADER_SIZE_35 - 4), nonce = bytes.substr(HEADER_SIZE_35, NONCE_SIZE);
  std::size_t at = HEADER_SIZE_35 + NONCE_SIZE, end = size - 4 - TAG_SIZE;
  auto plain = gcm_open(seal.key, nonce, aad, bytes.substr(at, end - at), bytes.substr(end, TAG_SIZE));
  if (!plain) {
    if (verify) throw FrameError(Fault::bad_tag, "GCM tag mismatch");
    // Without a matching tag there is no plain text to hand out, so the caller gets only sequence
    // and command.
    return f;
  }
  std::size_t from = 0;
  if (with_retcode && looks_like_retcode(*plain, 0)) {
    f.retcode = get32(*plain, 0);
    from = 4;
  }
  f.payload = plain->substr(from);
  return f;
}

// substr clamps to the end, so a text shorter than the prefix compares unequal instead of
// throwing.
bool starts(std::string_view s, std::string_view with) { return s.substr(0, with.size()) == with; }

}  // namespace

std::optional<Version> version_of(double v) {
  // Rounding absorbs binary fractions such as that of 3.1. The tolerance then refuses values
  // between tenths: 3.35 gives 33.5, which is half a tenth from any whole number.
  long tenths = std::lround(v * 10);
  if (std::fabs(v * 10 - static_cast<double>(tenths)) > 1e-6) return std::nullopt;
  if (tenths == 31) return Version::v31;
  if (tenths == 33) return Version::v33;
  if (tenths == 34) return Version::v34;
  if (tenths == 35) return Version::v35;
  return std::nullopt;
}

std::string_view version_text(Version v) {
  switch (v) {
    case Version::v31: return "3.1";
    case Version::v33: return "3.3";
    case Version::v34: return "3.4";
    case Version::v35: return "3.5";
  }
  // Reached only for a value outside the enumeration, as the switch covers every version.
  return "3.3";
}

// The key is dropped for 3.1 and 3.3, whose frames carry a plain checksum and rely on the payload
// for encryption.
Seal seal_for(Version v, std::string_view key) {
  if (v == Version::v34) return Seal::with(key);
  if (v == Version::v35) return Seal::aead(key);
  return Seal::crc();
}

namespace {
// Seal plus suffix: 36 bytes with an HMAC, 8 with a CRC. Not meant for gcm, whose length field
// leaves the suffix out.
std::size_t tail_size(const Seal& seal) { return (seal.kind == Seal::hmac ? 32 : 4) + 4; }
}  // namespace

std::string encode(const Frame& f, const Seal& seal, std::string_view nonce) {
  if (seal.kind == Seal::gcm) return encode35(f, seal, nonce);
  std::string body;
  put32(body, PREFIX);
  put32(body, f.seq);
  put32(body, f.cmd);
  // Everything after the length field, seal and suffix included: a 10-byte payload under a CRC
  // gives 10 + 4 + 4 = 18. It is worked out first because the seal covers the header.
  std::size_t rest = (f.retcode ? 4 : 0) + f.payload.size() + tail_size(seal);
  put32(body, static_cast<uint32_t>(rest));
  if (f.retcode) put32(body, *f.retcode);
  body += f.payload;
  body += end_seal(body, seal);
  put32(body, SUFFIX);
  return body;
}

// Lets a reader learn from the header alone how many bytes to fetch. It checks the length against
// both limits before anyone relies on it, and a header that is too short is reported as a bad
// prefix.
std::size_t frame_size(std::string_view header, const Seal& seal) {
  if (seal.kind == Seal::gcm) {
    if (header.size() < HEADER_SIZE_35 || get32(header, 0) != PREFIX_35) {
      throw FrameError(Fault::bad_prefix, "bad prefix");
    }
    std::size_t len = get32(header, 14);
    if (len > MAX_FRAME - HEADER_SIZE_35 - 4) throw FrameError(Fault::too_large, "frame too large");
    if (len < NONCE_SIZE + TAG_SIZE) throw FrameError(Fault::bad_length, "frame too short");
    // The length leaves out header and suffix, so 38 means a frame of 18 + 38 + 4 = 60 bytes.
    return HEADER_SIZE_35 + len + 4;
  }
  if (header.size() < HEADER_SIZE || get32(header, 0) != PREFIX) throw FrameError(Fault::bad_prefix, "bad prefix");
  std::size_t len = get32(header, 12);
  if (len > MAX_FRAME - HEADER_SIZE) throw FrameError(Fault::too_large, "frame too large");
  if (len < tail_size(seal)) throw FrameError(Fault::bad_length, "frame too short");
  // Here the length already includes seal and suffix, so 18 means a frame of 34 bytes.
  return HEADER_SIZE + len;
}

Frame decode(std::string_view bytes, bool with_retcode, const Seal& seal, bool verify) {
  if (seal.kind == Seal::gcm) return decode35(bytes, with_retcode, seal, verify);
  std::size_t size = frame_size(bytes, seal);
  // Takes exactly one frame: trailing bytes are refused just like missing ones.
  if (bytes.size() != size) throw FrameError(Fault::bad_length, "length does not match");
  if (get32(bytes, size - 4) != SUFFIX) throw FrameError(Fault::bad_suffix, "bad suffix");
  // Offset where the payload ends and the seal begins. frame_size has made sure the length holds
  // at least the tail, so this cannot fall below HEADER_SIZE.
  std::size_t body = size - tail_size(seal);
  if (verify) {
    std::string want = end_seal(bytes.substr(0, body), seal);
    // Compares in constant time, so the duration does not tell how many leading bytes of an HMAC
    // were right.
    if (CRYPTO_memcmp(want.data(), bytes.data() + body, want.size()) != 0) {
      throw seal.kind == Seal::hmac ? FrameError(Fault::bad_hmac, "HMAC mismatch")
                                    : FrameError(Fault::bad_crc, "CRC mismatch");
    }
  }
  Frame f;
  f.seq = get32(bytes, 4);
  f.cmd = get32(bytes, 8);
  std::size_t at = HEADER_SIZE;
  // The bound is body, not the frame's end. With an empty payload the four bytes at this offset
  // belong to the seal and must not be taken for a return code.
  if (with_retcode && body >= at + 4 && looks_like_retcode(bytes, at)) {
    f.retcode = get32(bytes, at);
    at += 4;
  }
  f.payload = std::string(bytes.substr(at, body - at));
  return f;
}

std::string aes_encrypt(std::string_view key, std::string_view plain, bool pad) {
  auto out = aes(true, key, plain, pad);
  if (!out) throw std::invalid_argument("AES without padding takes whole blocks");
  return *out;
}

std::optional<std::string> aes_decrypt(std::string_view key, std::string_view cipher, bool pad) {
  // Padded cipher text is at least one block long, so empty input is refused too, with or without
  // padding.
  if (cipher.empty() || cipher.size() % 16 != 0) return std::nullopt;
  return aes(false, key, cipher, pad);
}

uint32_t crc32(std::string_view bytes) {
  // The leading colons select zlib's function. Without them the name would find this one.
  return static_cast<uint32_t>(
      ::crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// The versions differ in where the header stands. 3.3 puts it in the clear before the cipher text,
// so 10 bytes of text make 15 + 16 = 31. 3.4 encrypts it along with the text, so 25 bytes pad to
// 32. 3.5 leaves all encryption to the frame.
std::string seal_payload(Version v, uint32_t cmd, std::string_view key, std::string_view text) {
  bool head = headed(v, cmd);
  switch (v) {
    case Version::v31: {
      if (!head) return std::string(text);
      std::string b64 = base64::encode(aes_encrypt(key, text));
      // Only the version text and the signature here, without the twelve zero bytes: 3 + 16
      // characters, then the base64 text.
      return "3.1" + signature31(b64, key) + b64;
    }
    case Version::v33:
      return (head ? version_header(v) : std::string()) + aes_encrypt(key, text);
    case Version::v34:
      return aes_encrypt(key, (head ? version_header(v) : std::string()) + std::string(text));
    case Version::v35:
      return (head ? version_header(v) : std::string()) + std::string(text);
  }
  return std::string(text);
}

std::optional<Opened> open_payload(Version v, std::string_view key, std::string_view payload) {
  switch (v) {
    case Version::v31: {
      // Queries in 3.1 go unencrypted, so a payload without the version mark is handed back as it
      // is, with encrypted left false.
      if (!starts(payload, "3.1")) return Opened{std::string(payload), false};
      if (payload.size() < 19) return std::nullopt;
      std::string_view sig = payload.substr(3, 16), b64 = payload.substr(19);
      // Checked before decoding, so a wrong key or changed text is refused without relying on the
      // padding to show it.
      if (sig != signature31(b64, key)) return std::nullopt;
      auto raw = base64::decode(b64);
      if (!raw) return std::nullopt;
      auto plain = aes_decrypt(key, *raw);
      if (!plain) return std::nullopt;
      return Opened{*plain, true};
    }
    case Version::v33: {
      // The header stands outside the cipher here and has to go first, or the block count would be
      // off. The minimum guards a truncated payload, whose empty remainder aes_decrypt then
      // refuses.
      if (starts(payload, "3.3")) payload.remove_prefix(std::min<std::size_t>(15, payload.size()));
      auto plain = aes_decrypt(key, payload);
      if (!plain) return std::nullopt;
      return Opened{*plain, true};
    }
    case Version::v34: {
      auto plain = aes_decrypt(key, payload);
      if (!plain) return std::nullopt;
      // In 3.4 the header lies inside the cipher text, so it can only be found after decrypting.
      drop_version_header(v, *plain);
      return Opened{*plain, true};
    }
    case Version::v35: {
      std::string plain(payload);
      drop_version_header(v, plain);
      // decode has already decrypted the frame, so the key goes unused and encrypted is reported
      // as true.
      return Opened{plain, true};
    }
  }
  return std::nullopt;
}

void drop_version_header(Version v, std::string& payload) {
  if (starts(payload, version_text(v))) payload.erase(0, std::min<std::size_t>(15, payload.size()));
}

// XORs the first 16 bytes of both nonces and encrypts the result under the local key. A shorter
// nonce throws std::out_of_range through at(). Both versions yield 16 bytes, which fits an AES-128
// key.
std::string session_key(Version v, std::string_view local_key, std::string_view local_nonce,
                        std::string_view remote_nonce) {
  std::string mixed(16, '\0');
  for (std::size_t i = 0; i < 16; ++i) {
    mixed[i] = static_cast<char>(static_cast<unsigned char>(local_nonce.at(i)) ^
                                 static_cast<unsigned char>(remote_nonce.at(i)));
  }
  // 3.5 takes the cipher text of GCM under the local key, the local nonce's first 12 bytes its nonce.
  if (v == Version::v35) return gcm_seal(local_key, local_nonce.substr(0, NONCE_SIZE), {}, mixed, false);
  // Exactly one block, so padding is off. With it the result would be 32 bytes and useless as a
  // key.
  return aes_encrypt(local_key, mixed, false);
}

}  // namespace tuya
