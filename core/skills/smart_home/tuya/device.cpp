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

const char* fault_text(Fault f) {
  switch (f) {
    case Fault::too_large: return "the device's reply is too large";
    case Fault::bad_crc: return "the device's reply failed its CRC check";
    case Fault::bad_hmac: return KEY_MISMATCH;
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

Device::~Device() = default;

void Device::set_version(double v) {
  auto ver = version_of(v);
  if (!ver) fail(fmt::format("Tuya protocol {} is not supported", v));
  if (*ver != version_) conn_.reset();
  version_ = *ver;
}

json Device::status() {
  bool v34 = version_ == Version::v34;
  std::string text = v34 ? "{}" : json{{"gwId", id_}, {"devId", id_}, {"uid", id_}, {"t", std::to_string(unix_seconds())}}.dump();
  std::string body = opened(exchange(v34 ? DP_QUERY_NEW : DP_QUERY, text));
  json reply = json::parse(body, nullptr, false);
  if (reply.is_discarded() || !reply.is_object()) fail("the device sent a malformed reply");
  if (reply.contains("dps") && reply["dps"].is_object()) return reply["dps"];
  if (reply.contains("data") && reply["data"].is_object() && reply["data"].contains("dps") &&
      reply["data"]["dps"].is_object()) {
    return reply["data"]["dps"];
  }
  return json::object();
}

json Device::set_dps(const json& dps) {
  std::string text;
  if (version_ == Version::v34) {
    text = json{{"protocol", 5}, {"t", unix_seconds()}, {"data", {{"dps", dps}}}}.dump();
  } else {
    text = json{{"devId", id_}, {"uid", id_}, {"t", std::to_string(unix_seconds())}, {"dps", dps}}.dump();
  }
  opened(exchange(version_ == Version::v34 ? CONTROL_NEW : CONTROL, text));
  return dps;
}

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
  send(cmd, seal_payload(version_, cmd, session_.empty() ? key_ : session_, text));
  return await(cmd);
}

void Device::connect() {
  if (key_.size() != 16) fail("the local key is not 16 characters");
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
  if (version_ == Version::v34) negotiate();
}

void Device::negotiate() {
  std::string nonce(16, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), 16) != 1) fail("no random bytes for the session key");
  send(SESS_KEY_NEG_START, aes_encrypt(key_, nonce));
  Frame r = await(SESS_KEY_NEG_RESP);
  auto plain = aes_decrypt(key_, r.payload);
  if (!plain || plain->size() < 48) fail(KEY_MISMATCH);
  std::string remote = plain->substr(0, 16), proof = sigv4::hmac(key_, nonce);
  if (CRYPTO_memcmp(plain->data() + 16, proof.data(), 32) != 0) fail(KEY_MISMATCH);
  if (r.retcode && *r.retcode != 0) fail("the device rejected the session key");
  send(SESS_KEY_NEG_FINISH, aes_encrypt(key_, sigv4::hmac(key_, remote)));
  session_ = session_key(key_, nonce, remote);
}

Seal Device::seal() const {
  if (version_ != Version::v34) return Seal::crc();
  return Seal::with(session_.empty() ? key_ : session_);
}

void Device::send(uint32_t cmd, const std::string& payload) {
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
}

Frame Device::await(uint32_t cmd) {
  auto end = clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(REPLY_TIMEOUT));
  for (;;) {
    double left = seconds_until(end);
    if (left <= 0) fail("timed out");
    Frame f = read_frame(left);
    if (f.cmd == cmd) return f;  // status pushes and heartbeats in between are passed over
  }
}

Frame Device::read_frame(double left_s) {
  auto end = clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(left_s));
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
      if (got->empty()) throw Dropped{!inbox_.empty()};
      inbox_ += *got;
    }
  };
  need(HEADER_SIZE);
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

std::string Device::opened(const Frame& f) const {
  std::string text;
  if (!f.payload.empty()) {
    auto o = open_payload(version_, session_.empty() ? key_ : session_, f.payload);
    // Bytes decrypted with the wrong key pass the padding check now and then; they are still no JSON.
    if (!o || (o->encrypted && !json::accept(o->text))) fail(KEY_MISMATCH);
    text = o->text;
  }
  if (f.retcode && *f.retcode != 0) fail("the device rejected the command");
  return text;
}

BulbDevice::Layout BulbDevice::layout_for(const json& dps) {
  if (!dps.contains("20") && dps.contains("1")) return {"1", "3", 25, 255};
  return {"20", "22", 10, 1000};
}

int BulbDevice::brightness_value(const Layout& l, int pct) {
  int v = static_cast<int>(std::lround(std::clamp(pct, 0, 100) * l.high / 100.0));
  return std::clamp(v, l.low, l.high);
}

const BulbDevice::Layout& BulbDevice::layout() {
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
