// Frames, payloads and session keys against bytes that tuyapi's own codec made (7.7.1; printed
// by tests/interop/tuya/vectors.js and kept here).
#include "core/skills/smart_home/tuya/protocol.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace tuya;

// Sixteen characters, the size AES-128 needs. The expected bytes in this file depend on it, as
// they do on TEXT and NONCE.
const std::string KEY = "0123456789abcdef";
const std::string TEXT = R"({"1":true})";
const std::string NONCE = "170000000000";  // the 3.5 nonce the vectors were made with

std::string hex(std::string_view b) {
  static const char* d = "0123456789abcdef";
  std::string out;
  // Iterating as unsigned char keeps the shift and the table index from going negative for bytes
  // of 0x80 and above.
  for (unsigned char c : b) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

// Takes two digits at a time. An odd last digit would be dropped silently, so the vectors must
// have an even length.
std::string unhex(std::string_view h) {
  std::string out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16));
  return out;
}

// One known frame: the inputs to encode it from, and the hex bytes it must come to.
struct Known {
  const char* what;
  Version v;
  uint32_t seq, cmd;
  const char* bytes;
};

// What a client sends: TEXT as each version carries it.
const Known SENT[] = {
    {"3.1 query", Version::v31, 1, DP_QUERY, "000055aa000000010000000a000000127b2231223a747275657d033b73a60000aa55"},
    {"3.1 control", Version::v31, 2, CONTROL,
     "000055aa000000020000000700000033332e316261306139366139343435663132366272543466513174656256594567496d7a547531"
     "6742413d3d28e2b1830000aa55"},
    {"3.3 query", Version::v33, 3, DP_QUERY,
     "000055aa000000030000000a00000018ad3e1f435b5e6d56048089b34eed600421a739720000aa55"},
    {"3.3 control", Version::v33, 4, CONTROL,
     "000055aa000000040000000700000027332e33000000000000000000000000ad3e1f435b5e6d56048089b34eed6004b4d3b21f0000aa55"},
    {"3.4 query", Version::v34, 5, DP_QUERY_NEW,
     "000055aa000000050000001000000034ad3e1f435b5e6d56048089b34eed600456c07436ff02ee564d64f3cf0c63aca8983fc2988e0bb2"
     "386c93fcd538c65bbe0000aa55"},
    {"3.4 control", Version::v34, 6, CONTROL_NEW,
     "000055aa000000060000000d000000444490b05d74be9368c24a038cbaeded8ed695ae078f7b536a87cc87facd047df2164340cc3c1f08"
     "069f25d1e0cf4911a346db899b1395d89bc407f771d9a791ff0000aa55"},
    {"3.5 query", Version::v35, 7, DP_QUERY_NEW,
     "00006699000000000007000000100000002631373030303030303030303033395c3731205813f112c396a95220a5f9e096e1444fe654af"
     "8800009966"},
    {"3.5 control", Version::v35, 8, CONTROL_NEW,
     "000066990000000000080000000d000000353137303030303030303030307b3558150b542a66946fcb572849fc50419e6e1d81e86aa6af"
     "4088aee16b64876ee44cf914c337a75d00009966"},
};

// Runs each vector both ways: built from TEXT it must match byte for byte, and read back it must
// yield TEXT again. An error made alike in encode and decode would still show against the fixed
// bytes.
TEST(TuyaFrames, EachVersionFramesAsTheIndependentCodecDoes) {
  for (const Known& k : SENT) {
    SCOPED_TRACE(k.what);
    Frame f;
    f.seq = k.seq;
    f.cmd = k.cmd;
    f.payload = seal_payload(k.v, k.cmd, KEY, TEXT);
    const Seal seal = seal_for(k.v, KEY);
    // The fixed nonce matters only for 3.5, where a random one would change the cipher text and
    // tag on each run. The other seals ignore it.
    std::string bytes = encode(f, seal, NONCE);
    EXPECT_EQ(hex(bytes), k.bytes);
    EXPECT_EQ(frame_size(bytes, seal), bytes.size());
    // A device reads them back: what a client sends has no return code to find.
    Frame back = decode(unhex(k.bytes), true, seal);
    EXPECT_EQ(back.seq, k.seq);
    EXPECT_EQ(back.cmd, k.cmd);
    // Decoded with with_retcode on, so this shows that neither JSON nor these cipher texts are
    // mistaken for a return code.
    EXPECT_FALSE(back.retcode);
    auto opened = open_payload(k.v, KEY, back.payload);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->text, TEXT);
  }
}

// The first 3.1 frame has four zero bytes before its JSON and must lose them. The second starts
// with the JSON itself, whose first byte is 0x7b, and must be kept whole. In 3.5 the code shows up
// only after decryption.
TEST(TuyaFrames, AReturnCodeIsReadOnlyWhenThere) {
  struct Case {
    const char* what;
    Version v;
    const char* bytes;
    std::optional<uint32_t> retcode;
    std::string payload;
  } cases[] = {
      {"3.1 status after a return code", Version::v31,
       "000055aa000000090000000a00000016000000007b2231223a747275657d732e23a90000aa55", 0u, TEXT},
      {"3.1 status without one", Version::v31,
       "000055aa0000000a0000000a000000297b226465764964223a2262663031222c22647073223a7b2231223a747275657d7d17fbe72e0000"
       "aa55",
       std::nullopt, R"({"devId":"bf01","dps":{"1":true}})"},
      {"3.5 status after a return code, inside the cipher", Version::v35,
       "0000669900000000000b000000100000002a313730303030303030303030481b6d1570761b44ae1bb9224d3452a78ad8c7b748d93f528a"
       "a55a96ed5800009966",
       0u, TEXT},
  };
  for (const Case& c : cases) {
    Frame f = decode(unhex(c.bytes), true, seal_for(c.v, KEY));
    EXPECT_EQ(f.retcode, c.retcode) << c.what;
    EXPECT_EQ(f.payload, c.payload) << c.what;
  }
}

// Each case damages one spot of a good frame, or reads it with the wrong seal, and expects the
// fault of the first check that trips. Reordering the checks in decode or frame_size can change
// the expected faults.
TEST(TuyaFrames, DamagedFramesAreRefusedWithTheirFault) {
  // Picked by position: the 3.1, 3.4 and 3.5 queries. Reordering SENT would shift the offsets used
  // below.
  const std::string crc = unhex(SENT[0].bytes), mac = unhex(SENT[4].bytes), gcm = unhex(SENT[6].bytes);
  const Seal aead = Seal::aead(KEY);
  struct Case {
    const char* what;
    std::string bytes;
    Seal seal;
    Fault fault;
  };
  // Takes the frame by value, so each case starts from an undamaged copy.
  auto edit = [](std::string b, std::size_t at, char c) {
    b[at] = c;
    return b;
  };
  // Offset 13 is the second byte of the length field at 12 to 15. It turns 18 into 65554, above
  // the 65520 that may follow a 16-byte header.
  std::string huge = edit(crc, 13, '\x01');  // a length over 64 KiB
  const Case cases[] = {
      {"prefix", edit(crc, 3, '\xab'), Seal::crc(), Fault::bad_prefix},
      {"suffix", edit(crc, crc.size() - 1, '\x99'), Seal::crc(), Fault::bad_suffix},
      {"crc", edit(crc, 27, '\x19'), Seal::crc(), Fault::bad_crc},
      {"payload under the crc", edit(crc, 17, '\x01'), Seal::crc(), Fault::bad_crc},
      {"hmac", edit(mac, 50, '\0'), Seal::with(KEY), Fault::bad_hmac},
      {"hmac of another key", mac, Seal::with("fedcba9876543210"), Fault::bad_hmac},
      {"over 64 KiB", huge, Seal::crc(), Fault::too_large},
      {"length shorter than its seal", edit(mac, 15, '\x10'), Seal::with(KEY), Fault::bad_length},
      {"cut short", crc.substr(0, crc.size() - 2), Seal::crc(), Fault::bad_length},
      {"header cut short", crc.substr(0, 10), Seal::crc(), Fault::bad_prefix},
      {"3.5 tag", edit(gcm, gcm.size() - 5, '\0'), aead, Fault::bad_tag},
      {"3.5 header under the tag", edit(gcm, 9, '\x08'), aead, Fault::bad_tag},
      {"3.5 under another key", gcm, Seal::aead("fedcba9876543210"), Fault::bad_tag},
      {"3.5 suffix", edit(gcm, gcm.size() - 1, '\x55'), aead, Fault::bad_suffix},
      {"3.5 length shorter than nonce and tag", edit(gcm, 17, '\x10'), aead, Fault::bad_length},
      {"3.5 frame read as 3.3", gcm, Seal::crc(), Fault::bad_prefix},
      {"3.3 frame read as 3.5", crc, aead, Fault::bad_prefix},
  };
  for (const Case& c : cases) {
    try {
      decode(c.bytes, true, c.seal);
      // decode returning at all is the failure here. The loop goes on, so one accepted frame does
      // not hide the others.
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const FrameError& e) {
      EXPECT_EQ(e.fault, c.fault) << c.what;
    }
  }
  // A reader that must answer a device with another key reads past the seal; 3.5 gives it the
  // header only.
  EXPECT_EQ(decode(edit(mac, 50, '\0'), false, Seal::with(KEY), false).payload, mac.substr(16, 16));
  // Nothing was decrypted under the wrong key, yet sequence and command are right, because they
  // are read from the clear header.
  Frame blind = decode(gcm, false, Seal::aead("fedcba9876543210"), false);
  EXPECT_EQ(blind.seq, 7u);
  EXPECT_EQ(blind.cmd, DP_QUERY_NEW);
  EXPECT_EQ(blind.payload, "");
}

// Checks the payload layer alone, without frames, in both directions for a command with a header
// and one without.
TEST(TuyaPayloads, EachVersionSealsItsOwnWay) {
  const std::string text = R"({"1":true})";
  // Ten bytes pad to one block. The same block returns in the 3.3 and 3.4 query cases below, as
  // ECB gives equal output for equal input.
  EXPECT_EQ(hex(aes_encrypt(KEY, text)), "ad3e1f435b5e6d56048089b34eed6004");
  struct Case {
    Version v;
    uint32_t cmd;
    std::string wire;
    // What open_payload must report. It is false only for the 3.1 query, which travels as clear
    // text.
    bool encrypted;
  } cases[] = {
      {Version::v31, CONTROL, "3.1ba0a96a9445f126brT4fQ1tebVYEgImzTu1gBA==", true},
      {Version::v31, DP_QUERY, text, false},
      {Version::v33, CONTROL, unhex("332e33000000000000000000000000ad3e1f435b5e6d56048089b34eed6004"), true},
      {Version::v33, DP_QUERY, unhex("ad3e1f435b5e6d56048089b34eed6004"), true},
      {Version::v34, CONTROL_NEW, unhex("4490b05d74be9368c24a038cbaeded8ed695ae078f7b536a87cc87facd047df2"), true},
      {Version::v34, DP_QUERY_NEW, unhex("ad3e1f435b5e6d56048089b34eed6004"), true},
      {Version::v35, CONTROL_NEW, std::string("3.5") + std::string(12, '\0') + text, true},  // the frame encrypts
      {Version::v35, DP_QUERY_NEW, text, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(version_text(c.v)) + " command " + std::to_string(c.cmd));
    EXPECT_EQ(seal_payload(c.v, c.cmd, KEY, text), c.wire);
    auto back = open_payload(c.v, KEY, c.wire);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text, text);
    EXPECT_EQ(back->encrypted, c.encrypted);
    // 3.5 is left out because its open_payload never uses the key; there the frame's tag catches a
    // wrong one.
    if (c.encrypted && c.v != Version::v35) {
      auto other = open_payload(c.v, "fedcba9876543210", c.wire);
      // A wrong key can by chance leave valid padding, so a result is allowed as long as it is not
      // the original text.
      EXPECT_TRUE(!other || other->text != text) << "opened with another key";
    }
  }
  // 3.1's signature covers the text: a changed character is refused even with the right key.
  std::string forged = cases[0].wire;
  // Replaces the closing padding character of the base64 text. The signature no longer fits, so it
  // is refused before any decoding.
  forged.back() = 'A';
  EXPECT_FALSE(open_payload(Version::v31, KEY, forged));
  EXPECT_FALSE(aes_decrypt(KEY, "not whole blocks"));
  // Nine characters: a wrong key size is the caller's mistake and throws, where bad cipher text
  // only gives no value.
  EXPECT_THROW(aes_encrypt("short key", text), std::invalid_argument);
}

// Fixed nonces make the results repeatable. The bytes are XORed pairwise, so the first is 0 ^ 100
// = 0x64. Both versions start from the same mix and differ only in the cipher applied to it.
TEST(TuyaPayloads, SessionKeyFromBothNonces) {
  std::string a, b;
  for (int i = 0; i < 16; ++i) {
    a += static_cast<char>(i);
    b += static_cast<char>(100 + i);
  }
  EXPECT_EQ(hex(session_key(Version::v34, KEY, a, b)), "66c0d72e3ec70800f70b18898e76c684");
  EXPECT_EQ(hex(session_key(Version::v35, KEY, a, b)), "995ba0797218575a8c42637ebce7cc51");
}

TEST(TuyaPayloads, OnlyKnownVersions) {
  EXPECT_EQ(version_of(3.1), Version::v31);
  EXPECT_EQ(version_of(3.3), Version::v33);
  EXPECT_EQ(version_of(3.4), Version::v34);
  EXPECT_EQ(version_of(3.5), Version::v35);
  // 3.0, 3.2 and 3.6 are whole tenths without a version, 3.35 falls between tenths, and 33.0
  // guards against a value that was already multiplied by ten.
  for (double v : {3.0, 3.2, 3.6, 3.35, 33.0}) EXPECT_FALSE(version_of(v)) << v;
}

}  // namespace
