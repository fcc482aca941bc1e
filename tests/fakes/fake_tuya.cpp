/*
 * Acts as a Tuya device on a loopback socket, with faults that a test can switch on. For each
 * request serve() reads one frame, samples the answer mode, builds the replies, logs the command
 * and then encodes the replies, spoiling the bytes if the mode says so. Versions 3.4 and 3.5
 * negotiate a session key first and use it from then on, while the older ones stay with the device
 * key. mu_ guards the data points, log, mode and counters, which tests use while the acceptor's
 * thread serves.
 */
#include "tests/fakes/fake_tuya.h"

#include <openssl/rand.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>

#include "base/sigv4.h"
#include "core/skills/smart_home/tuya/protocol.h"
#include "tests/fakes/loopback_accept.h"

namespace fakes {

namespace {

using namespace tuya;

std::string random16() {
  std::string b(16, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(b.data()), 16);
  return b;
}

long long unix_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// send() may take fewer bytes than offered, so the sent part is cut off and the rest tried again.
// MSG_NOSIGNAL turns a vanished client into an error return instead of a SIGPIPE that would end
// the test program.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

const char* name_of(uint32_t cmd) {
  switch (cmd) {
    case SESS_KEY_NEG_START: return "SESS_KEY_NEG_START";
    case SESS_KEY_NEG_FINISH: return "SESS_KEY_NEG_FINISH";
    case CONTROL: return "CONTROL";
    case CONTROL_NEW: return "CONTROL_NEW";
    case DP_QUERY: return "DP_QUERY";
    case DP_QUERY_NEW: return "DP_QUERY_NEW";
    case HEART_BEAT: return "HEART_BEAT";
    default: return "OTHER";
  }
}

}  // namespace

FakeTuya::FakeTuya(std::string version, std::string key, json dps, std::string dev_id)
    : version_(std::move(version)), key_(std::move(key)), dev_id_(std::move(dev_id)), dps_(std::move(dps)) {
  // Checked here so that serve() can dereference version_of() without a test of its own.
  if (!version_of(std::stod(version_))) throw std::invalid_argument("no such Tuya version " + version_);
  acceptor_ = std::make_unique<LoopbackAcceptor>(LoopbackAcceptor::Options{.tls = false, .no_delay = true});
  acceptor_->start([this](LoopbackAcceptor::Socket& s) { serve(s.native_handle()); }, nullptr);
}

FakeTuya::~FakeTuya() {
  // Set before stop(), which joins the thread: read_more() looks at the flag between polls of 50
  // ms, so an idle connection ends quickly.
  stop_ = true;
  acceptor_->stop();
}

int FakeTuya::port() const { return acceptor_->port(); }

void FakeTuya::answer(Answer a) {
  std::lock_guard<std::mutex> hold(mu_);
  answer_ = a;
}

void FakeTuya::drop_next(int n) {
  std::lock_guard<std::mutex> hold(mu_);
  // Replaces what is left of an earlier count; it does not add to it.
  drop_ = n;
}

json FakeTuya::dps() const {
  std::lock_guard<std::mutex> hold(mu_);
  return dps_;
}

std::vector<std::string> FakeTuya::log() const {
  std::lock_guard<std::mutex> hold(mu_);
  return log_;
}

int FakeTuya::connections() const {
  std::lock_guard<std::mutex> hold(mu_);
  return connections_;
}

void FakeTuya::serve(int fd) {
  {
    std::lock_guard<std::mutex> hold(mu_);
    // Counted before the gone_ test, so attempts made after ack_twice still show in connections().
    ++connections_;
    if (gone_) return;
  }
  const Version v = *version_of(std::stod(version_));
  // v34 means 3.4 or later, so it is true for 3.5 as well.
  const bool v34 = v == Version::v34 || v == Version::v35, v35 = v == Version::v35;
  // inbox lives across frames, because one recv() may bring part of a frame or several at once.
  std::string inbox, session, local_nonce, remote_nonce;
  // False once the client has gone or the fake stops.
  auto read_more = [&]() -> bool {
    for (;;) {
      if (stop_) return false;
      pollfd p{fd, POLLIN, 0};
      int n = ::poll(&p, 1, 50);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) continue;
      char buf[4096];
      ssize_t got = ::recv(fd, buf, sizeof buf, 0);
      if (got <= 0) return false;
      inbox.append(buf, static_cast<std::size_t>(got));
      return true;
    }
  };
  for (;;) {
    // Chosen anew for each frame: once SESS_KEY_NEG_FINISH has filled session, the next frame is
    // read with the session key.
    Seal seal = seal_for(v, session.empty() ? key_ : session);
    while (inbox.size() < seal.header_size())
      if (!read_more()) return;
    std::size_t size = 0;
    Frame req;
    try {
      size = frame_size(inbox, seal);
      while (inbox.size() < size)
        if (!read_more()) return;
      // Read whatever the seal: a device with another key answers all the same.
      req = decode(std::string_view(inbox).substr(0, size), false, seal, false);
    } catch (const FrameError&) {
      return;
    }
    // Removes this frame only; bytes of a following one stay for the next round.
    inbox.erase(0, size);

    Answer mode;
    bool drop = false;
    {
      std::lock_guard<std::mutex> hold(mu_);
      mode = answer_;
      // Each frame uses up one drop, negotiation included: at 3.4, drop_next(1) can hit the
      // SESS_KEY_NEG_START of a new connection.
      if (drop_ > 0) {
        drop = true;
        --drop_;
      }
    }
    if (drop) {
      linger reset{1, 0};  // closed with a reset, as a device that restarts
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      return;
    }
    // Like a dropped request, one closed here neither reaches the log nor changes a data point.
    if (mode == Answer::close) return;

    // Differs from key_ only in other_key mode, and is used for answers; requests are still opened
    // with key_ or the session key.
    const std::string own = mode == Answer::other_key ? std::string("0ther-key-0f-fak") : key_;
    const std::optional<uint32_t> code =
        mode == Answer::reject ? std::optional<uint32_t>(1) : mode == Answer::no_retcode ? std::nullopt : std::optional<uint32_t>(0);
    // A missing return code counts as success, so no_retcode applies changes and reject does not.
    const bool ok = code.value_or(0) == 0;
    // A reference, so it follows session when a later branch fills it.
    const std::string& data_key = v34 ? session : own;
    // From 3.4 on the points are nested under data.dps beside a protocol number and a time; before
    // that they stand beside devId.
    auto status_text = [&](const json& points) {
      if (v34) return json{{"protocol", 4}, {"t", unix_seconds()}, {"data", {{"dps", points}}}}.dump();
      return json{{"devId", dev_id_}, {"dps", points}}.dump();
    };
    std::vector<Frame> replies;
    std::string line = name_of(req.cmd);
    if (req.cmd == SESS_KEY_NEG_START) {
      auto nonce = v35 ? std::optional<std::string>(req.payload) : aes_decrypt(key_, req.payload);
      if (!nonce && !v35) nonce = aes_decrypt(key_, req.payload.substr(0, 16), false);
      // Without a usable nonce a filler of the same length is used, so an answer still goes out.
      local_nonce = nonce && nonce->size() >= 16 ? nonce->substr(0, 16) : std::string(16, '\0');
      remote_nonce = random16();
      std::string answer = remote_nonce + sigv4::hmac(own, local_nonce);
      replies.push_back({req.seq, SESS_KEY_NEG_RESP, code, v35 ? answer : aes_encrypt(own, answer)});
      // This reply is sealed with own, so other_key already shows in the negotiation.
      seal = seal_for(v, own);
    } else if (req.cmd == SESS_KEY_NEG_FINISH) {
      // No reply is sent. The new key takes effect when the loop picks the seal for the next
      // frame.
      session = session_key(v, key_, local_nonce, remote_nonce);
    } else if (req.cmd == DP_QUERY || req.cmd == DP_QUERY_NEW) {
      // dps() locks mu_ itself, so it must not be called with the lock held.
      replies.push_back({req.seq, req.cmd, code, seal_payload(v, req.cmd, data_key, status_text(dps()))});
    } else if (req.cmd == CONTROL || req.cmd == CONTROL_NEW) {
      auto o = open_payload(v, v34 ? session : key_, req.payload);
      json asked = o ? json::parse(o->text, nullptr, false) : json();
      json points;
      // Two shapes are read, dps at the top or inside data; when both are there, the nested one
      // wins. Text that does not parse leaves points null and takes the branch for unreadable
      // requests.
      if (asked.is_object() && asked.contains("dps")) points = asked["dps"];
      if (asked.is_object() && asked.contains("data") && asked["data"].contains("dps")) points = asked["data"]["dps"];
      if (points.is_object()) {
        line += " " + points.dump();
        if (ok) {
          std::lock_guard<std::mutex> hold(mu_);
          // Merges point by point: {"1":true,"20":5} changed by {"1":false} becomes
          // {"1":false,"20":5}.
          for (auto& [k, val] : points.items()) dps_[k] = val;
        }
        replies.push_back({req.seq, req.cmd, code, ""});
        if (mode == Answer::ack_twice) replies.push_back(replies.back());
        // The push has number 0, not the request's, and holds just the points asked for.
        if (ok) replies.push_back({0, STATUS, code, seal_payload(v, STATUS, data_key, status_text(points))});
      } else {
        // Not under its key: it answers with its state sealed with its own.
        line += " ?";
        replies.push_back({req.seq, req.cmd, code, seal_payload(v, STATUS, own, status_text(dps()))});
      }
    } else if (req.cmd == HEART_BEAT) {
      replies.push_back({req.seq, HEART_BEAT, code, ""});
    }
    // From 3.4 on there is no key for status data until the session exists, so chatty waits for
    // it.
    const bool negotiated = !v34 || !session.empty();
    if (mode == Answer::chatty && !replies.empty() && req.seq > 1 && negotiated) {
      // What an earlier exchange left on the line, with the awaited command: a refusal under
      // the last number and another device state, then a push of its own.
      json other = json{{"1", "stale"}, {"20", "stale"}};
      // For request 5 the client sees a refusal numbered 4, a push numbered 0, and then the real
      // answer numbered 5.
      replies.insert(replies.begin(), {{req.seq - 1, req.cmd, 1, seal_payload(v, STATUS, data_key, status_text(other))},
                                       {0, STATUS, 0, seal_payload(v, STATUS, data_key, status_text(other))}});
    }
    {
      std::lock_guard<std::mutex> hold(mu_);
      // Logged before anything is sent, so a client that has its answer finds the request in
      // log().
      log_.push_back(line);
    }
    // The request has been logged, and a change applied, although no answer leaves.
    if (mode == Answer::silent) continue;
    // Gone before the answers leave: a client that has its acknowledgement may connect again at
    // once, and that connection must find the device gone.
    const bool going = mode == Answer::ack_twice && (req.cmd == CONTROL || req.cmd == CONTROL_NEW);
    if (going) {
      std::lock_guard<std::mutex> hold(mu_);
      gone_ = true;
    }
    for (const Frame& r : replies) {
      // Faults go in after encoding, so no checksum is computed over the spoilt bytes.
      std::string bytes = encode(r, seal);
      switch (mode) {
        case Answer::bad_crc: bytes[bytes.size() - 5] ^= 0x5a; break;  // at 3.5, the GCM tag
        case Answer::garbage: bytes[1] ^= 0x7f; break;
        case Answer::oversized: {
          uint32_t big = 0x20000;
          // Big-endian: 0x20000 puts 00 02 00 00 in bytes 12 to 15, which is 131072.
          for (int i = 0; i < 4; ++i) bytes[12 + i] = static_cast<char>((big >> (24 - 8 * i)) & 0xff);
          break;
        }
        case Answer::truncated:
          write_all(fd, std::string_view(bytes).substr(0, bytes.size() / 2));
          return;
        default: break;
      }
      if (!write_all(fd, bytes)) return;
    }
    if (going) return;
  }
}

}  // namespace fakes
