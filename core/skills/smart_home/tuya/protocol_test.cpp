// Frames and payloads against bytes worked out once with Python's zlib, hmac and hashlib and the
// openssl command line, and kept here.
#include "core/skills/smart_home/tuya/protocol.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace tuya;

const std::string KEY = "0123456789abcdef";

std::string hex(std::string_view b) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : b) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

std::string unhex(std::string_view h) {
  std::string out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16));
  return out;
}

Frame frame(uint32_t seq, uint32_t cmd, std::optional<uint32_t> ret, std::string payload) {
  Frame f;
  f.seq = seq;
  f.cmd = cmd;
  f.retcode = ret;
  f.payload = std::move(payload);
  return f;
}

struct Known {
  const char* what;
  Frame frame;
  Seal seal;
  const char* bytes;
};

const Known KNOWN[] = {
    {"client query, CRC", frame(1, DP_QUERY, std::nullopt, "{}"), Seal::crc(),
     "000055aa000000010000000a0000000a7b7dfe40c1e80000aa99"},
    {"device ack with return code, CRC", frame(2, CONTROL, 0u, ""), Seal::crc(),
     "000055aa00000002000000070000000c0000000018cfc5da0000aa99"},
    {"3.4 command, HMAC", frame(3, CONTROL_NEW, std::nullopt, "abc"), Seal::with(KEY),
     "000055aa000000030000000d00000027616263e2531e86950b8dca7772a71016fefcb42d613baff86f99f8265405fef0abe14f"
     "0000aa99"},
};

TEST(TuyaFrames, EncodeToKnownBytesAndDecodeBack) {
  for (const Known& k : KNOWN) {
    std::string bytes = encode(k.frame, k.seal);
    EXPECT_EQ(hex(bytes), k.bytes) << k.what;
    EXPECT_EQ(frame_size(bytes, k.seal), bytes.size()) << k.what;
    Frame back = decode(bytes, k.frame.retcode.has_value(), k.seal);
    EXPECT_EQ(back.seq, k.frame.seq) << k.what;
    EXPECT_EQ(back.cmd, k.frame.cmd) << k.what;
    EXPECT_EQ(back.retcode, k.frame.retcode) << k.what;
    EXPECT_EQ(back.payload, k.frame.payload) << k.what;
  }
}

TEST(TuyaFrames, DamagedFramesAreRefusedWithTheirFault) {
  const std::string crc = unhex(KNOWN[1].bytes), mac = unhex(KNOWN[2].bytes);
  struct Case {
    const char* what;
    std::string bytes;
    Seal seal;
    Fault fault;
  };
  auto edit = [](std::string b, std::size_t at, char c) {
    b[at] = c;
    return b;
  };
  std::string huge = edit(crc, 13, '\x01');  // a length over 64 KiB
  const Case cases[] = {
      {"prefix", edit(crc, 3, '\xab'), Seal::crc(), Fault::bad_prefix},
      {"suffix", edit(crc, crc.size() - 1, '\x98'), Seal::crc(), Fault::bad_suffix},
      {"crc", edit(crc, 20, '\x19'), Seal::crc(), Fault::bad_crc},
      {"payload under the crc", edit(crc, 19, '\x01'), Seal::crc(), Fault::bad_crc},
      {"hmac", edit(mac, 20, '\0'), Seal::with(KEY), Fault::bad_hmac},
      {"hmac of another key", mac, Seal::with("fedcba9876543210"), Fault::bad_hmac},
      {"over 64 KiB", huge, Seal::crc(), Fault::too_large},
      {"length shorter than its seal", edit(mac, 15, '\x10'), Seal::with(KEY), Fault::bad_length},
      {"cut short", crc.substr(0, crc.size() - 2), Seal::crc(), Fault::bad_length},
      {"header cut short", crc.substr(0, 10), Seal::crc(), Fault::bad_prefix},
  };
  for (const Case& c : cases) {
    try {
      decode(c.bytes, true, c.seal);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const FrameError& e) {
      EXPECT_EQ(e.fault, c.fault) << c.what;
    }
  }
  // A reader that must answer a device with another key reads past the seal.
  EXPECT_EQ(decode(edit(mac, 20, '\0'), false, Seal::with(KEY), false).payload, "abc");
}

TEST(TuyaPayloads, EachVersionSealsItsOwnWay) {
  const std::string text = R"({"1":true})";
  EXPECT_EQ(hex(aes_encrypt(KEY, text)), "ad3e1f435b5e6d56048089b34eed6004");
  struct Case {
    Version v;
    uint32_t cmd;
    std::string wire;
    bool encrypted;
  } cases[] = {
      {Version::v31, CONTROL, "3.1ba0a96a9445f126brT4fQ1tebVYEgImzTu1gBA==", true},
      {Version::v31, DP_QUERY, text, false},
      {Version::v33, CONTROL, unhex("332e33000000000000000000000000ad3e1f435b5e6d56048089b34eed6004"), true},
      {Version::v33, DP_QUERY, unhex("ad3e1f435b5e6d56048089b34eed6004"), true},
      {Version::v34, CONTROL_NEW, unhex("4490b05d74be9368c24a038cbaeded8ed695ae078f7b536a87cc87facd047df2"), true},
      {Version::v34, DP_QUERY_NEW, unhex("ad3e1f435b5e6d56048089b34eed6004"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(version_text(c.v)) + " command " + std::to_string(c.cmd));
    EXPECT_EQ(seal_payload(c.v, c.cmd, KEY, text), c.wire);
    auto back = open_payload(c.v, KEY, c.wire);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text, text);
    EXPECT_EQ(back->encrypted, c.encrypted);
    if (c.encrypted) {
      auto other = open_payload(c.v, "fedcba9876543210", c.wire);
      EXPECT_TRUE(!other || other->text != text) << "opened with another key";
    }
  }
  // 3.1's signature covers the text: a changed character is refused even with the right key.
  std::string forged = cases[0].wire;
  forged.back() = 'A';
  EXPECT_FALSE(open_payload(Version::v31, KEY, forged));
  EXPECT_FALSE(aes_decrypt(KEY, "not whole blocks"));
  EXPECT_THROW(aes_encrypt("short key", text), std::invalid_argument);
}

TEST(TuyaPayloads, SessionKeyFromBothNonces) {
  std::string a, b;
  for (int i = 0; i < 16; ++i) {
    a += static_cast<char>(i);
    b += static_cast<char>(100 + i);
  }
  EXPECT_EQ(hex(session_key(KEY, a, b)), "66c0d72e3ec70800f70b18898e76c684");
}

TEST(TuyaPayloads, OnlyKnownVersions) {
  EXPECT_EQ(version_of(3.1), Version::v31);
  EXPECT_EQ(version_of(3.3), Version::v33);
  EXPECT_EQ(version_of(3.4), Version::v34);
  for (double v : {3.0, 3.2, 3.5, 3.35, 33.0}) EXPECT_FALSE(version_of(v)) << v;
}

}  // namespace
