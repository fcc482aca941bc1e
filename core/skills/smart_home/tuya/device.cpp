/*
 * Turns a call such as a switch or a status query into an exchange over a TCP connection kept in
 * conn_. The JSON text is sealed and sent by exchange_once, await picks out the answering frame,
 * and opened decrypts it and turns a refusal into an exception. For 3.4 and 3.5 connecting also
 * agrees a session key, which then takes the place of the local key. A failure inside the exchange
 * closes the connection, and the next call starts over with fresh state. Bulbs first run a status
 * query to learn which data point numbers to use.
 */
#include "core/skills/smart_home/tuya/device.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

#include "base/sigv4.h"
#include "platform/tcp.h"

namespace tuya {

namespace {

using clock = std::chrono::steady_clock;

constexpr const char* KEY_MISMATCH = "the local key does not match";

[[noreturn]] void fail(const std::string& reason) { throw smarthome::DeviceError(reason); }

// A CRC involves no key, so its failure is told as damage. The HMAC and the GCM tag are keyed, so
// their failure is told as a wrong key.
const char* fault_text(Fault f) {
  switch (f) {
    case Fault::too_large: return "the device's reply is too large";
    case Fault::bad_crc: return "the device's reply failed its CRC check";
    case Fault::bad_hmac:
    case Fault::bad_tag: return KEY_MISMATCH;
    default: return "the device sent a malformed reply";
  }
}

long long unix_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

double seconds_until(clock::time_point end) { return std::chrono::duration<double>(end - clock::now()).count(); }

bool gone(const std::system_error& e) {
  return e.code() == std::errc::connection_reset || e.code() == std::errc::broken_pipe;
}

}  // namespace

// The peer closed or reset the connection; partial: in the middle of a frame.
struct Device::Dropped {
  bool partial;
  bool reset = false;
};

Device::Device(std::string dev_id, std::string ip, std::string local_key)
    : id_(std::move(dev_id)), ip_(std::move(ip)), key_(std::move(local_key)) {}

// Defaulted here because the header only forward-declares TcpClient, and destroying conn_ needs
// the complete type.
Device::~Device() = default;

void Device::set_version(double v) {
  auto ver = version_of(v);
  if (!ver) fail(fmt::format("Tuya protocol {} is not supported", v));
  // Framing and session key belong to the version, so an open connection cannot be carried over.
  // The old session_ stays until connect clears it.
  if (*ver != version_) conn_.reset();
  version_ = *ver;
}

bool Device::sessioned() const { return version_ == Version::v34 || version_ == Version::v35; }

json Device::status() {
  bool fresh = sessioned();
  std::string text =
      fresh ? "{}" : json{{"gwId", id_}, {"devId", id_}, {"uid", id_}, {"t", std::to_string(unix_seconds())}}.dump();
  std::string body = opened(exchange(fresh ? DP_QUERY_NEW : DP_QUERY, text));
  json reply = json::parse(body, nullptr, false);
  if (reply.is_discarded() || !reply.is_object()) fail("the device sent a malformed reply");
  if (reply.contains("dps") && reply["dps"].is_object()) return reply["dps"];
  if (reply.contains("data") && reply["data"].is_object() && reply["data"].contains("dps") &&
      reply["data"]["dps"].is_object()) {
    return reply["data"]["dps"];
  }
  // A well-formed reply without data points is no failure; layout_for then settles on the newer
  // bulb layout.
  return json::object();
}

json Device::set_dps(const json& dps) {
  std::string text;
  if (sessioned()) {
    text = json{{"protocol", 5}, {"t", unix_seconds()}, {"data", {{"dps", dps}}}}.dump();
  } else {
    text = json{{"devId", id_}, {"uid", id_}, {"t", std::to_string(unix_seconds())}, {"dps", dps}}.dump();
  }
  opened(exchange(sessioned() ? CONTROL_NEW : CONTROL, text));
  return dps;
}

// A drop during the key negotiation counts as an attempt too, since connecting happens inside
// exchange_once. A command may reach the device twice, but data points carry absolute values, so
// the repeat leaves the same state.
Frame Device::exchange(uint32_t cmd, const std::string& text) {
  // A device drops idle connections, and some drop the first one after a restart: one fresh
  // connection is worth a try, a second drop is the answer.
  for (int attempt = 0;; ++attempt) {
    try {
      return exchange_once(cmd, text);
    } catch (const Dropped& d) {
      conn_.reset();
      if (attempt == 1) {
        fail(d.partial ? "the device sent a truncated reply"
             : d.reset ? "the device reset the connection"
                       : "the device closed the connection");
      }
    } catch (...) {
      conn_.reset();  // the stream's state is unknown after any failure
      throw;
    }
  }
}

Frame Device::exchange_once(uint32_t cmd, const std::string& text) {
  if (!conn_) connect();
  uint32_t seq = send(cmd, seal_payload(version_, cmd, session_.empty() ? key_ : session_, text));
  return await(cmd, seq);
}

void Device::connect() {
  // Checked before a socket is opened, so a bad record costs no connection.
  if (key_.size() != 16) fail("the local key is not 16 characters");
  // Numbering restarts at 1, so stale bytes in inbox_ could match a new request. An old session_
  // would make seal use it for the negotiation, which needs the local key.
  inbox_.clear();
  session_.clear();
  seq_ = 0;
  try {
    conn_ = std::make_unique<platform::TcpClient>(ip_, PORT, CONNECT_TIMEOUT);
  } catch (const std::system_error& e) {
    if (e.code() == std::errc::connection_refused) fail("the device refused the connection");
    if (e.code() == std::errc::timed_out) fail("timed out");
    if (e.code() == std::errc::host_unreachable || e.code() == std::errc::network_unreachable) {
      fail("the device is unreachable");
    }
    if (e.code() == std::errc::invalid_argument) fail("the device's address is not valid");
    fail("could not connect to the device");
  }
  // Needs conn_ in place, as it sends and awaits frames itself. If it throws, exchange drops
  // conn_, so a half-negotiated connection is not reused.
  if (sessioned()) negotiate();
}

void Device::negotiate() {
  const bool v35 = version_ == Version::v35;
  std::string nonce(16, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), 16) != 1) fail("no random bytes for the session key");
  // 3.4 encrypts the nonces with the local key; 3.5's frames are encrypted whole.
  send(SESS_KEY_NEG_START, v35 ? nonce : aes_encrypt(key_, nonce));
  // The one answer on a fresh connection: devices number it their own way.
  Frame r = await(SESS_KEY_NEG_RESP, std::nullopt);
  auto plain = v35 ? std::optional<std::string>(r.payload) : aes_decrypt(key_, r.payload);
  if (plain) drop_version_header(version_, *plain);
  // The answer holds the device's 16-byte nonce and a 32-byte HMAC of ours, 48 in all. The HMAC
  // matches only if the device holds the same local key.
  if (!plain || plain->size() < 48) fail(KEY_MISMATCH);
  std::string remote = plain->substr(0, 16), proof = sigv4::hmac(key_, nonce);
  if (CRYPTO_memcmp(plain->data() + 16, proof.data(), 32) != 0) fail(KEY_MISMATCH);
  if (r.retcode && *r.retcode != 0) fail("the device rejected the session key");
  std::string finish = sigv4::hmac(key_, remote);
  // Has to go out before session_ is set: seal switches to the session key as soon as it is not
  // empty, and this frame still travels under the local key.
  send(SESS_KEY_NEG_FINISH, v35 ? finish : aes_encrypt(key_, finish));
  session_ = session_key(version_, key_, nonce, remote);
}

Seal Device::seal() const { return seal_for(version_, session_.empty() ? key_ : session_); }

uint32_t Device::send(uint32_t cmd, const std::string& payload) {
  Frame f;
  f.seq = ++seq_;
  f.cmd = cmd;
  f.payload = payload;
  try {
    conn_->send_all(encode(f, seal()), REPLY_TIMEOUT);
  } catch (const std::system_error& e) {
    if (gone(e)) throw Dropped{false, true};
    if (e.code() == std::errc::timed_out) fail("timed out");
    fail("the connection to the device failed");
  }
  return f.seq;
}

Frame Device::await(uint32_t cmd, std::optional<uint32_t> seq) {
  // One deadline covers all frames read here, so steady pushes cannot stretch the wait: a push
  // after 2 of the 5 seconds leaves 3.
  auto end = clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(REPLY_TIMEOUT));
  for (;;) {
    double left = seconds_until(end);
    if (left <= 0) fail("timed out");
    Frame f = read_frame(left);
    // Status pushes, heartbeats and the late answers of an earlier exchange are passed over:
    // only our request's number answers it.
    if (f.cmd == cmd && (!seq || f.seq == *seq)) return f;
  }
}

Frame Device::read_frame(double left_s) {
  auto end = clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(left_s));
  // Reads until inbox_ holds n bytes. It may read past them, and the surplus stays for the next
  // frame.
  auto need = [&](std::size_t n) {
    while (inbox_.size() < n) {
      double left = seconds_until(end);
      if (left <= 0) fail("timed out");
      std::optional<std::string> got;
      try {
        got = conn_->receive(4096, left);
      } catch (const std::system_error& e) {
        if (gone(e)) throw Dropped{!inbox_.empty(), true};
        fail("the connection to the device failed");
      }
      if (!got) fail("timed out");
      // No value means the time ran out, an empty string that the peer closed. Bytes already in
      // inbox_ then belong to a frame that was cut off.
      if (got->empty()) throw Dropped{!inbox_.empty()};
      inbox_ += *got;
    }
  };
  need(seal().header_size());
  Frame f;
  try {
    std::size_t size = frame_size(inbox_, seal());
    need(size);
    f = decode(std::string_view(inbox_).substr(0, size), true, seal());
    inbox_.erase(0, size);
  } catch (const FrameError& e) {
    fail(fault_text(e.fault));
  }
  return f;
}

// The payload is checked before the return code, so a refusal that cannot be decrypted is told as
// a wrong key.
std::string Device::opened(const Frame& f) const {
  std::string text;
  if (!f.payload.empty()) {
    auto o = open_payload(version_, session_.empty() ? key_ : session_, f.payload);
    // Bytes decrypted with the wrong key pass the padding check now and then; they are still no
    // JSON. An empty text is a bare acknowledgement.
    if (!o || (o->encrypted && !o->text.empty() && !json::accept(o->text))) fail(KEY_MISMATCH);
    text = o->text;
  }
  if (f.retcode && *f.retcode != 0) fail("the device rejected the command");
  return text;
}

BulbDevice::Layout BulbDevice::layout_for(const json& dps) {
  if (!dps.contains("20") && dps.contains("1")) return {"1", "2", "3", "5", 25, 255, false};
  return {"20", "21", "22", "24", 10, 1000, true};
}

// Example: 0, 200, 60 has span 200 and green highest, so hue is 60 * (60/200 + 2) = 138, or 008a.
// Saturation is full and value 200/255, which gives 03e8 and 0310 in the newer form.
std::string BulbDevice::colour_value(const Layout& l, const std::array<int, 3>& rgb_in, std::optional<int> pct) {
  std::array<int, 3> rgb{};
  for (std::size_t i = 0; i < 3; ++i) rgb[i] = std::clamp(rgb_in[i], 0, 255);
  const int hi = std::max({rgb[0], rgb[1], rgb[2]}), lo = std::min({rgb[0], rgb[1], rgb[2]}), span = hi - lo;
  double hue = 0;
  if (span > 0) {
    if (hi == rgb[0]) {
      hue = 60.0 * std::fmod((rgb[1] - rgb[2]) / static_cast<double>(span) + 6.0, 6.0);
    } else if (hi == rgb[1]) {
      hue = 60.0 * ((rgb[2] - rgb[0]) / static_cast<double>(span) + 2.0);
    } else {
      hue = 60.0 * ((rgb[0] - rgb[1]) / static_cast<double>(span) + 4.0);
    }
  }
  const double sat = hi > 0 ? span / static_cast<double>(hi) : 0.0;
  const double val = pct ? std::clamp(*pct, 0, 100) / 100.0 : hi / 255.0;
  // Rounding can reach 360, which is 0 again: 255, 0, 1 has hue 359.76.
  const int h = static_cast<int>(std::lround(hue)) % 360;
  if (l.hsv) {
    // The floor keeps black from being sent as value 0; it goes out as 10 here and as 1 in the
    // older form.
    int v = std::clamp(static_cast<int>(std::lround(val * 1000)), 10, 1000);
    return fmt::format("{:04x}{:04x}{:04x}", h, static_cast<int>(std::lround(sat * 1000)), v);
  }
  int v = std::clamp(static_cast<int>(std::lround(val * 255)), 1, 255);
  // Bulbs that read the red, green and blue part take their brightness from it too, so it is
  // the colour at the value sent: the same hue and saturation, scaled to v.
  std::array<int, 3> shown{v, v, v};
  if (hi > 0)
    for (std::size_t i = 0; i < 3; ++i) shown[i] = static_cast<int>(std::lround(rgb[i] * static_cast<double>(v) / hi));
  return fmt::format("{:02x}{:02x}{:02x}{:04x}{:02x}{:02x}", shown[0], shown[1], shown[2], h,
                     static_cast<int>(std::lround(sat * 255)), v);
}

void BulbDevice::set_colour(const std::array<int, 3>& rgb, std::optional<int> pct) {
  const Layout& l = layout();
  set_dps(json{{l.mode, "colour"}, {l.colour, colour_value(l, rgb, pct)}});
}

// Zero percent gives the lowest brightness, not off. On the older range 5 percent is 12.75,
// rounded to 13 and raised to 25.
int BulbDevice::brightness_value(const Layout& l, int pct) {
  int v = static_cast<int>(std::lround(std::clamp(pct, 0, 100) * l.high / 100.0));
  return std::clamp(v, l.low, l.high);
}

const BulbDevice::Layout& BulbDevice::layout() {
  // Asked once per object. If the query throws, layout_ stays empty and the next call asks again.
  if (!layout_) layout_ = layout_for(status());
  return *layout_;
}

void BulbDevice::set_brightness_percentage(int pct) {
  const Layout& l = layout();
  set_dps(json{{l.brightness, brightness_value(l, pct)}});
}

smarthome::TuyaLibrary library() {
  return [](bool bulb, const std::string& dev_id, const std::string& ip,
            const std::string& key) -> std::unique_ptr<smarthome::TuyaDevice> {
    if (bulb) return std::make_unique<BulbDevice>(dev_id, ip, key);
    return std::make_unique<OutletDevice>(dev_id, ip, key);
  };
}

}  // namespace tuya
