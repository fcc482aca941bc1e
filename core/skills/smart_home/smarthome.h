#pragma once
// Smart lights, switches and locks: the device book in the memory folder, switching one device
// over its own transport (WiZ over UDP, HTTP relays, Tuya through a client library), and the
// spoken commands with their one confirmation before a lock opens.
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/wall_clock.h"
#include "core/skills/smart_home/tuya_library.h"

namespace smarthome {

using Rgb = std::array<int, 3>;

// ---- the device book
// (ok, the sentence to show or speak)
using Result = std::pair<bool, std::string>;

std::filesystem::path STORE();
// (kind, alternation of its words), in the order light, switch, lock.
extern const std::array<std::pair<const char*, const char*>, 3> KIND_WORDS;
extern std::mutex LOCK;

// The records in book order, local keys in the clear; never fails.
std::vector<json> devices();
Result add(const std::string& name, const std::string& dtype, const std::string& addr = "",
           const std::string& addr2 = "", const json& extra = json::object());
Result remove(const std::string& name);
std::vector<json> status_list();
std::string kind_of(const std::string& name, const std::string& dtype = "");
// Replaces the whole book; throws when the file cannot be written.
void _write(const std::vector<json>& devs);

// ---- device control

// Test seams: (ip, payload) -> reply; (url, method) -> status.
inline std::function<json(const std::string&, const json&)> UDP_FN;
inline std::function<std::optional<long>(const std::string&, const std::string&)> HTTP_FN;
// Where WiZ bulbs listen and where discovery is sent.
inline int WIZ_PORT = 38899;
inline std::string WIZ_BROADCAST = "255.255.255.255";

json _udp(const std::string& ip, const json& payload, double timeout = 1.5);
std::vector<std::string> discover_wiz(double wait = 2.0);
std::optional<long> _http(const std::string& url, const std::string& method = "GET");
// What a device was really given of a percent and a colour: the reply names no more.
struct Given {
  std::optional<int> pct;
  std::optional<Rgb> rgb;
};
Given _tuya(const json& dev, bool on, std::optional<int> pct = std::nullopt, std::optional<Rgb> rgb = std::nullopt);
// Throws DeviceError with the reason when the device was not switched.
Given _do(const json& dev, const std::string& action, std::optional<int> pct = std::nullopt,
          std::optional<Rgb> rgb = std::nullopt);
std::string _label(const std::string& action, const json& dev, std::optional<int> pct, std::optional<Rgb> rgb);

// ---- spoken commands
struct Command {
  std::string kind;    // "light", "switch" or "lock"
  std::string action;  // "on", "off", "open" or "close"
  std::optional<int> pct;
  std::optional<Rgb> rgb;
  std::string words;   // the utterance trimmed and lower-cased
  bool all = false;
};

struct Pending {
  std::string name;
  std::string action;
  double at = 0;
};

extern const std::vector<std::pair<const char*, Rgb>> COLORS;

std::optional<Command> parse(const std::optional<std::string>& text);
// (chosen devices, question): a question comes with no devices.
std::pair<std::vector<json>, std::string> _pick(const Command& cmd, const std::vector<json>& devs);
std::optional<std::string> handle(const std::optional<std::string>& text);

// The door confirmation, shared by every caller.
Pending pending();
void set_pending(Pending p);
// Wall-clock seconds; tests move time.
inline std::function<double()> NOW_FN = wall_clock::now;

// A record's member as text ("" when missing or null).
std::string field(const json& dev, const char* key);

// The tool: the handler's sentence, or which device is meant.
std::string smart_home_tool(const std::string& command);

}  // namespace smarthome
