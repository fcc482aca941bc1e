#include "core/bridge/bridge.h"

#include <openssl/rand.h>

#include <chrono>
#include <cmath>
#include <future>

#include "base/env.h"
#include "base/json_io.h"
#include "base/print.h"
#include "base/text.h"
#include "base/wall_clock.h"
#include "base/ws_server.h"
#include "core/bridge/emulate.h"
#include "core/bridge/scan.h"
#include "base/trace.h"
#include "platform/net.h"
#include "settings/config.h"
#include "settings/paths.h"

namespace bridge {
namespace {

using namespace std::chrono_literals;

std::mutex g_mu;
std::unique_ptr<BridgeServer> g_server;
std::mutex g_hook_mu;
CallFn g_call_hook;


int configured_port() {
  try {
    auto v = config::get("bridge_port", DEFAULT_PORT);
    if (v.is_number_integer()) return v.get<int>();
    if (v.is_string()) {
      std::string t = text::strip(v.get<std::string>());
      if (t.empty()) return DEFAULT_PORT;
      size_t used = 0;
      int p = std::stoi(t, &used);
      return used == t.size() ? p : DEFAULT_PORT;
    }
  } catch (const std::exception&) {
    // not a port number: the default port
  }
  return DEFAULT_PORT;
}

bool six_digits(const std::string& s) {
  if (s.size() != 6) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string peer_address(const std::string& peer) {
  auto colon = peer.rfind(':');
  return colon == std::string::npos ? peer : peer.substr(0, colon);
}

json handshake(const char* type) { return json{{"v", V}, {"type", type}}; }

}  // namespace

std::string Device::label() const {
  for (const char* k : {"name", "model"})
    if (info.contains(k) && truthy(info[k])) return text::cut(text_form(info[k]), 40);
  return text::cut(id, 40);
}

struct BridgeServer::Conn {
  std::weak_ptr<ws::Session> ws;
  std::string peer;
  std::string nonce;
  enum { hello, paired, ended } state = hello;
  bool counted = false;
  std::shared_ptr<Device> dev;
};

struct BridgeServer::Pending {
  const ws::Session* ws = nullptr;
  std::promise<json> answer;
};

BridgeServer::BridgeServer(int port, std::string code, std::string host)
    : port_(port), code_(code.empty() ? pairing_code() : std::move(code)), host_(std::move(host)) {}

BridgeServer::~BridgeServer() { ws_.reset(); }

BridgeServer& BridgeServer::start() {
  std::unique_lock<std::mutex> g(mu_);
  // Running, or still binding after an earlier wait ran out.
  if (ws_ && error_.empty()) return *this;
  ws_.reset();
  error_.clear();
  ready_.store(false);

  ws::ServerOptions opts;
  opts.max_message = UNPAIRED_MAX_MESSAGE;
  opts.ping_interval = std::chrono::seconds(20);
  opts.thread_name = "bridge";
  ws_ = std::make_unique<ws::Server>([this](std::shared_ptr<ws::Session> s) { on_session(std::move(s)); }, opts);
  ws_->post([this] { loop_id_.store(std::this_thread::get_id()); });
  int wanted = port_;
  ws_->listen_async(host_, wanted, [this, wanted](const ws::Listening& l) {
    std::lock_guard<std::mutex> lg(mu_);
    if (l.ok()) {
      port_.store(l.port);
    } else {
      error_ = "bridge port " + std::to_string(wanted) + " could not open: " + text::repr(l.error);
    }
    ready_.store(true);
    settled_.notify_all();
  });
  settled_.wait_for(g, std::chrono::seconds(8), [this] { return ready_.load(); });
  return *this;
}

void BridgeServer::stop() {
  std::lock_guard<std::mutex> g(mu_);
  if (!ws_ || !ws_->listening()) return;
  ws_->close_listener();
  ws_->post([this] {
    for (auto& w : conns_)
      if (auto c = w.lock())
        if (auto s = c->ws.lock()) s->close(1001, "");
  });
}

bool BridgeServer::running() const {
  std::lock_guard<std::mutex> g(mu_);
  return ws_ && ws_->listening();
}

std::string BridgeServer::error() const {
  std::lock_guard<std::mutex> g(mu_);
  return error_;
}

void BridgeServer::_note(const std::string& line) { trace::t(line); }

// ---------------------------------------------------------------- connections (loop thread)

void BridgeServer::release_unpaired(Conn& c) {
  if (!c.counted) return;
  c.counted = false;
  --unpaired_;
  if (--unpaired_by_peer_[c.peer] <= 0) unpaired_by_peer_.erase(c.peer);
}

void BridgeServer::on_session(std::shared_ptr<ws::Session> s) {
  auto c = std::make_shared<Conn>();
  c->ws = s;
  c->peer = peer_address(s->peer());
  // Anyone on the network may connect: only a few may wait unpaired at a time.
  if (unpaired_ >= UNPAIRED_MAX || unpaired_by_peer_[c->peer] >= UNPAIRED_PER_PEER) {
    if (unpaired_by_peer_[c->peer] == 0) unpaired_by_peer_.erase(c->peer);
    s->close(1008, "");
    return;
  }
  c->counted = true;
  ++unpaired_;
  ++unpaired_by_peer_[c->peer];
  std::erase_if(conns_, [](const std::weak_ptr<Conn>& w) { return w.expired(); });
  conns_.push_back(c);
  s->on_message([this, c](const ws::Message& m) { on_message(c, m.data); });
  s->on_closed([this, c](const ws::Closed& why) { on_closed(c, why.error); });
  s->on_pong([this, c] {
    if (!c->dev) return;
    std::lock_guard<std::mutex> g(dev_mu_);
    c->dev->seen = wall_clock::now();
  });
  c->nonce = random_hex(16);
  s->send_text(wire(json{{"v", V}, {"type", "challenge"}, {"nonce", c->nonce}, {"server", "Vantorix PC"}}));
  std::weak_ptr<Conn> w = c;
  ws_->post_after(15s, [this, w] {
    auto c = w.lock();
    if (!c || c->state != Conn::hello) return;
    c->state = Conn::ended;
    release_unpaired(*c);
    if (auto s = c->ws.lock()) s->close(1000, "");
  });
}

void BridgeServer::on_message(const std::shared_ptr<Conn>& c, const std::string& data) {
  auto s = c->ws.lock();
  if (!s || c->state == Conn::ended) return;
  auto parsed = json_io::parse(data, json_io::OUTSIDE_DEPTH);
  if (c->state == Conn::hello) {
    if (!parsed || !parsed->is_object()) {
      c->state = Conn::ended;
      release_unpaired(*c);
      s->close(1000, "");
      return;
    }
    return on_hello(c, *parsed);
  }
  // A value that is not an object is skipped like broken JSON.
  if (!parsed || !parsed->is_object()) return;
  const json& msg = *parsed;
  std::shared_ptr<Device> dev = c->dev;
  {
    std::lock_guard<std::mutex> g(dev_mu_);
    dev->seen = wall_clock::now();
  }
  std::string type = msg.contains("type") && msg["type"].is_string() ? msg["type"].get<std::string>() : "";
  if (type == "response" || type == "event") {
    if (!verify(msg, dev->key)) {
      print::line("[bridge] galat sig, chhoda: " + dev->id + " " +
                  (msg.contains("action") ? text_form(msg["action"]) : std::string("None")));
      return;
    }
    if (type == "event") return;
    std::string id = msg.contains("id") ? text_form(msg["id"]) : "";
    std::shared_ptr<Pending> p;
    {
      std::lock_guard<std::mutex> g(dev_mu_);
      auto it = pending_.find(id);
      // Only the connection the command went out on may answer it.
      if (it != pending_.end() && it->second->ws == s.get()) {
        p = it->second;
        pending_.erase(it);
      }
    }
    if (p) p->answer.set_value(msg);
    return;
  }
  if (type == "ping") s->send_text(wire(handshake("pong")));
}

void BridgeServer::on_hello(const std::shared_ptr<Conn>& c, const json& hello) {
  auto s = c->ws.lock();
  auto end = [&](const char* code) {
    c->state = Conn::ended;
    release_unpaired(*c);
    if (code) s->send_text(wire(json{{"v", V}, {"type", "error"}, {"code", code}}));
    s->close(1000, "");
  };
  if (!hello.contains("type") || hello["type"] != "hello") return end("expected_hello");

  // The code has a million values: wrong proofs are limited per address and in all, and a
  // limited hello is refused without being checked.
  double now = wall_clock::now();
  auto recent = [now](std::vector<double>& v) {
    std::erase_if(v, [now](double t) { return now - t >= 60.0; });
    return v.size();
  };
  auto& mine = bad_by_peer_[c->peer];
  if (recent(mine) >= static_cast<size_t>(BAD_PROOFS_PER_PEER) || recent(bad_all_) >= static_cast<size_t>(BAD_PROOFS_ALL))
    return end(ERR_BAD_CODE);
  std::string proof = hello.contains("proof") ? text_form(hello["proof"]) : "";
  std::string from = hello.contains("from") && truthy(hello["from"]) ? text_form(hello["from"]) : "";
  if (!same_text(proof_for(code_, c->nonce), proof)) {
    mine.push_back(now);
    bad_all_.push_back(now);
    end(ERR_BAD_CODE);
    print::line("[bridge] galat pairing code se koshish: " + text::cut(from, 20));
    return;
  }
  if (mine.empty()) bad_by_peer_.erase(c->peer);
  json info = json::object();
  if (hello.contains("device") && truthy(hello["device"])) {
    if (!hello["device"].is_object()) return end(nullptr);
    info = hello["device"];
  }
  std::string id = text::strip(from);
  if (!text::startswith(id, PREFIX)) id = PREFIX + id;
  std::string token = random_hex(16);
  auto dev = std::make_shared<Device>();
  dev->id = id;
  dev->info = info;
  dev->ws = s;
  dev->key = session_key(code_, c->nonce, token);
  dev->seen = wall_clock::now();

  std::shared_ptr<Device> old;
  {
    std::lock_guard<std::mutex> g(dev_mu_);
    for (auto it = devices_.begin(); it != devices_.end(); ++it)
      if (it->first == id) {
        old = it->second;
        it->second = dev;
        break;
      }
    if (!old) devices_.emplace_back(id, dev);
  }
  if (old && old->ws != s) {
    // The latest connection of a phone wins; the older one leaves now.
    _note("### BRIDGE: " + old->label() + " left (" + id + ")");
    old->ws->close(1000, "");
  }
  c->dev = dev;
  c->state = Conn::paired;
  release_unpaired(*c);
  s->set_max_message(8 * 1024 * 1024);
  s->send_text(wire(json{{"v", V},
                         {"type", "welcome"},
                         {"to", id},
                         {"token", token},
                         {"server", {{"name", "Vantorix PC"}, {"version", "1"}}}}));
  _note("### BRIDGE: " + dev->label() + " connected (" + id + ")");
  if (env::get("VANTORIX_TEST").empty()) prefetch(id);
}

void BridgeServer::on_closed(const std::shared_ptr<Conn>& c, const std::string& error) {
  if (c->state == Conn::hello) release_unpaired(*c);
  c->state = Conn::ended;
  std::shared_ptr<Device> dev = c->dev;
  if (!dev) return;
  if (!error.empty()) print::line("[bridge] " + dev->id + ": " + text::repr("ConnectionClosedError: " + error));
  bool mine = false;
  std::vector<std::shared_ptr<Pending>> orphans;
  {
    std::lock_guard<std::mutex> g(dev_mu_);
    for (auto it = devices_.begin(); it != devices_.end(); ++it)
      if (it->second == dev) {
        devices_.erase(it);
        mine = true;
        break;
      }
    for (auto it = pending_.begin(); it != pending_.end();)
      if (it->second->ws == dev->ws.get()) {
        orphans.push_back(it->second);
        it = pending_.erase(it);
      } else {
        ++it;
      }
  }
  if (mine) _note("### BRIDGE: " + dev->label() + " left (" + dev->id + ")");
  // Calls waiting on this connection end now instead of waiting out their time.
  for (auto& p : orphans)
    p->answer.set_exception(std::make_exception_ptr(BridgeError(ERR_OFFLINE, dev->id + " disconnected")));
  // The record holds the session; let it go with the connection.
  dev->ws.reset();
}

// ---------------------------------------------------------------- the registry and calls

std::vector<std::string> BridgeServer::ids() const {
  double now = wall_clock::now();
  std::vector<std::string> out;
  std::lock_guard<std::mutex> g(dev_mu_);
  for (const auto& [id, d] : devices_)
    if (now - d->seen < 4 * STALE_AFTER) out.push_back(id);
  return out;
}

std::optional<Device> BridgeServer::device(const std::string& dev_id) const {
  std::lock_guard<std::mutex> g(dev_mu_);
  for (const auto& [id, d] : devices_)
    if (id == dev_id) return *d;
  return std::nullopt;
}

std::size_t BridgeServer::pending_count() const {
  std::lock_guard<std::mutex> g(dev_mu_);
  return pending_.size();
}

json BridgeServer::call(const std::string& dev_id, const std::string& action, const json& params, double timeout) {
  if (std::this_thread::get_id() == loop_id_.load())
    throw BridgeError(ERR_OFFLINE, "a call cannot wait on the bridge thread");
  std::shared_ptr<ws::Session> s;
  std::string key;
  {
    std::lock_guard<std::mutex> g(dev_mu_);
    for (const auto& [id, d] : devices_)
      if (id == dev_id && d->ws) {
        s = d->ws;
        key = d->key;
      }
  }
  {
    std::lock_guard<std::mutex> g(mu_);
    if (!ws_) s.reset();
  }
  if (!s) throw BridgeError(ERR_OFFLINE, dev_id + " is not connected");
  json msg;
  try {
    msg = make(pc_id_, dev_id, "command", action, params);
  } catch (const std::exception& e) {
    throw BridgeError(ERR_OFFLINE, text::cut(print::describe(e), 100));
  }
  sign(msg, key);
  std::string id = msg["id"].get<std::string>();
  auto p = std::make_shared<Pending>();
  p->ws = s.get();
  auto answer = p->answer.get_future();
  {
    std::lock_guard<std::mutex> g(dev_mu_);
    pending_[id] = p;
  }
  auto drop = [&] {
    std::lock_guard<std::mutex> g(dev_mu_);
    auto it = pending_.find(id);
    if (it != pending_.end() && it->second == p) pending_.erase(it);
  };
  if (!s->send_text(wire(msg))) {
    drop();
    throw BridgeError(ERR_OFFLINE, "ConnectionClosed: " + dev_id + " closed the connection");
  }
  auto wait = std::chrono::duration<double>(timeout > 0 ? timeout : 0);
  if (answer.wait_for(wait) != std::future_status::ready) {
    drop();
    throw BridgeError(ERR_TIMEOUT, dev_id + " did not answer " + action);
  }
  json reply = answer.get();  // a BridgeError when the connection ended
  json result = json::object();
  if (reply.contains("params") && reply["params"].is_string()) {
    const std::string& t = reply["params"].get_ref<const std::string&>();
    if (!t.empty())
      if (auto v = json_io::parse(t, json_io::OUTSIDE_DEPTH)) result = *v;
  }
  bool ok = !reply.contains("ok") || truthy(reply["ok"]);
  const json none;
  const json& err = result.is_object() && result.contains("error") ? result["error"] : none;
  if (ok && !truthy(err)) return result.is_object() ? result : json::object();
  std::string code = truthy(err) ? text_form(err) : "failed";
  std::string message = result.is_object() && result.contains("message") && truthy(result["message"])
                            ? text::cut(text_form(result["message"]), 120)
                            : "";
  throw BridgeError(code, message);
}

json BridgeServer::status() const {
  json devs = json::array();
  double now = wall_clock::now();
  std::vector<std::shared_ptr<Device>> snap;
  {
    std::lock_guard<std::mutex> g(dev_mu_);
    for (const auto& [id, d] : devices_) snap.push_back(d);
  }
  for (const auto& d : snap) {
    json o = {{"id", d->id}, {"name", d->label()}};
    for (const char* k : {"platform", "version", "role"}) o[k] = d->info.contains(k) ? d->info[k] : json(nullptr);
    o["seen_ago"] = std::round((now - d->seen) * 10.0) / 10.0;
    devs.push_back(o);
  }
  return json{{"port", port()}, {"ip", lan_ip()}, {"pairing_code", code_}, {"error", error()}, {"devices", devs}};
}

// ---------------------------------------------------------------- the pairing code

std::string pairing_code() {
  auto path = paths::data("bridge.json");
  json stored = json_io::read_object(path);
  std::string code;
  if (stored.contains("pairing_code")) {
    const json& v = stored["pairing_code"];
    if (v.is_string()) code = v.get<std::string>();
    else if (v.is_number_integer()) code = v.dump();
  }
  code = text::strip(code);
  if (six_digits(code)) return code;
  uint32_t n = 0;
  do {
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&n), sizeof n) != 1) throw std::runtime_error("no secure random bytes");
  } while (n >= 4294000000u);  // a whole multiple of 10^6, so every code is as likely
  std::string digits = std::to_string(n % 1000000);
  code = std::string(6 - digits.size(), '0') + digits;
  try {
    json_io::write_atomic(path, "{\n \"pairing_code\": \"" + code + "\"\n}");
  } catch (const std::exception& e) {
    print::line("[bridge] pairing code save nahi hua: " + text::cut(print::describe(e), 100));
  }
  return code;
}

// ---------------------------------------------------------------- module functions

BridgeServer& start(int port, const std::string& code) {
  std::lock_guard<std::mutex> g(g_mu);
  // One attempt per process: a server that failed stays the process's server.
  if (!g_server) {
    g_server = std::make_unique<BridgeServer>(port ? port : configured_port(), code);
    g_server->start();
    std::string err = g_server->error();
    if (!err.empty()) print::line("[bridge] " + err);
    else print::line("[bridge] chalu: ws://" + lan_ip() + ":" + std::to_string(g_server->port()));
  }
  return *g_server;
}

BridgeServer* server() {
  std::lock_guard<std::mutex> g(g_mu);
  return g_server.get();
}

std::vector<std::string> ids() {
  BridgeServer* s = server();
  return s ? s->ids() : std::vector<std::string>{};
}

json status() {
  if (BridgeServer* s = server()) return s->status();
  return json{{"port", nullptr},
              {"ip", lan_ip()},
              {"pairing_code", pairing_code()},
              {"devices", json::array()},
              {"error", "bridge is not running"}};
}

json call(const std::string& dev_id, const std::string& action, const json& params, double timeout) {
  CallFn hook;
  {
    std::lock_guard<std::mutex> g(g_hook_mu);
    hook = g_call_hook;
  }
  if (hook) return hook(dev_id, action, params, timeout);
  BridgeServer* s = server();
  if (!s) throw BridgeError(ERR_OFFLINE, "bridge is not running");
  return s->call(dev_id, action, params, timeout);
}

void set_call_for_test(CallFn fn) {
  std::lock_guard<std::mutex> g(g_hook_mu);
  g_call_hook = std::move(fn);
}

bool is_bridge(const std::string& serial) { return text::startswith(serial, PREFIX); }

std::string lan_ip() {
  try {
    if (auto ip = platform::local_ipv4_toward("8.8.8.8", 80)) return *ip;
  } catch (const std::exception&) {
  }
  return "127.0.0.1";
}

}  // namespace bridge
