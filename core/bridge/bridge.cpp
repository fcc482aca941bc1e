#include "core/bridge/bridge.h"

#include <chrono>
#include <condition_variable>
#include <random>

#include "app/config.h"
#include "app/paths.h"
#include "base/json_io.h"
#include "base/print.h"
#include "base/text.h"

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

BridgeServer::~BridgeServer() {
  if (thread_.joinable()) thread_.detach();
}

BridgeServer& BridgeServer::start() {
  std::unique_lock<std::mutex> g(mu_);
  if (thread_.joinable()) return *this;
  auto done = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
  thread_ = std::thread([this, done] {
    {
      std::lock_guard<std::mutex> eg(mu_);
      error_ = "bridge port " + std::to_string(port_) +
               " could not open: 'the companion bridge is not part of this build yet'";
    }
    std::lock_guard<std::mutex> dg(done->first);
    ready_.store(true);
    done->second.notify_all();
  });
  g.unlock();
  std::unique_lock<std::mutex> dl(done->first);
  done->second.wait_for(dl, std::chrono::seconds(8), [this] { return ready_.load(); });
  return *this;
}

void BridgeServer::stop() { listening_.store(false); }

bool BridgeServer::running() const { return listening_.load(); }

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
  if (!g_server) g_server = std::make_unique<BridgeServer>(configured_port());
  return g_server->start();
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
