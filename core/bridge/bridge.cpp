#include "core/bridge/bridge.h"

#include <chrono>
#include <condition_variable>
#include <random>

#include "settings/config.h"
#include "settings/paths.h"
#include "base/json_io.h"
#include "base/print.h"
#include "base/text.h"
#include "base/ws_server.h"

namespace bridge {
namespace {

std::mutex g_mu;
std::unique_ptr<BridgeServer> g_server;

int configured_port() {
  auto v = config::get("bridge_port", 8765);
  try {
    if (v.is_number_integer()) return v.get<int>();
    if (v.is_string()) return std::stoi(v.get<std::string>());
  } catch (...) {
    // not a port number: the default port
  }
  return 8765;
}

bool six_digits(const std::string& s) {
  if (text::len(s) != 6) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

BridgeServer::BridgeServer(int port, std::string code, std::string host)
    : port_(port), code_(code.empty() ? pairing_code() : std::move(code)), host_(std::move(host)) {}

BridgeServer::~BridgeServer() = default;

BridgeServer& BridgeServer::start() {
  std::unique_lock<std::mutex> g(mu_);
  // Running, or still binding after an earlier wait ran out.
  if (ws_ && error_.empty()) return *this;
  // A failed server's loop has nothing left to do with this object: its report is in.
  ws_.reset();
  error_.clear();
  ready_.store(false);

  ws::ServerOptions opts;
  opts.max_message = 8388608;
  opts.ping_interval = std::chrono::seconds(20);
  opts.thread_name = "bridge";
  ws_ = std::make_unique<ws::Server>(
      [](std::shared_ptr<ws::Session> s) {
        std::weak_ptr<ws::Session> w = s;
        s->on_message([w](const ws::Message&) {
          if (auto s = w.lock()) s->close(1000, "");
        });
      },
      opts);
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
  if (ws_ && ws_->listening()) ws_->close_listener();
}

bool BridgeServer::running() const {
  std::lock_guard<std::mutex> g(mu_);
  return ws_ && ws_->listening();
}

std::string BridgeServer::error() const {
  std::lock_guard<std::mutex> g(mu_);
  return error_;
}

std::string pairing_code() {
  auto path = paths::data("bridge.json");
  auto stored = json_io::read_object(path);
  if (stored.contains("pairing_code") && stored["pairing_code"].is_string()) {
    std::string code = text::strip(stored["pairing_code"].get<std::string>());
    if (six_digits(code)) return code;
  }
  std::random_device rd;
  std::uniform_int_distribution<int> digit(0, 9);
  std::string code;
  for (int i = 0; i < 6; ++i) code.push_back(static_cast<char>('0' + digit(rd)));
  try {
    json_io::write_plain(path, json_io::dump_indent(json{{"pairing_code", code}}, 1, true));
  } catch (const std::exception& e) {
    print::tagged("bridge", "pairing code save nahi hua: " + text::cut(print::describe(e), 100), 0);
  }
  return code;
}

BridgeServer& start() {
  std::lock_guard<std::mutex> g(g_mu);
  // One attempt per process: a server that failed stays the process's server.
  if (!g_server) {
    g_server = std::make_unique<BridgeServer>(configured_port());
    g_server->start();
  }
  return *g_server;
}

BridgeServer* server() {
  std::lock_guard<std::mutex> g(g_mu);
  return g_server.get();
}

std::string lan_ip() { return "127.0.0.1"; }

json status() {
  BridgeServer* s = server();
  json out = {{"port", s ? s->port() : configured_port()}, {"pairing_code", s ? s->code() : pairing_code()}};
  if (!s || !s->running()) {
    out["running"] = false;
    out["error"] = "bridge is not running";
  } else {
    out["running"] = true;
  }
  return out;
}

}  // namespace bridge
