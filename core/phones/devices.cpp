#include "core/phones/devices.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

#include "base/print.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/phones/phones.h"

namespace devices {

namespace fs = std::filesystem;

namespace {

double now() {
  if (NOW_FN) return NOW_FN();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Round half to even, as the reports round.
long long round_even(double v) { return static_cast<long long>(std::nearbyint(v)); }
double round1(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return std::strtod(buf, nullptr);
}

std::string read_text(const fs::path& p) {
  std::ifstream f(p);
  if (!f) return "";
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// ---- this PC's figures, from /proc and the root file system

struct CpuSample {
  unsigned long long busy = 0, total = 0;
};
std::mutex g_cpu_mu;
std::optional<CpuSample> g_cpu_last;

std::optional<CpuSample> cpu_sample() {
  std::ifstream f("/proc/stat");
  std::string label;
  if (!(f >> label) || label != "cpu") return std::nullopt;
  unsigned long long v[10] = {0};
  for (int i = 0; i < 10 && (f >> v[i]); ++i) {
  }
  // user nice system idle iowait irq softirq steal; guest time is already in user and nice.
  unsigned long long total = 0;
  for (int i = 0; i < 8; ++i) total += v[i];
  return CpuSample{total - v[3] - v[4], total};
}

// Processor use since the previous reading; 0 for the first.
std::optional<long long> cpu_percent() {
  auto s = cpu_sample();
  if (!s) return std::nullopt;
  std::lock_guard<std::mutex> g(g_cpu_mu);
  double pct = 0.0;
  if (g_cpu_last && s->total > g_cpu_last->total) {
    double busy = static_cast<double>(s->busy >= g_cpu_last->busy ? s->busy - g_cpu_last->busy : 0);
    pct = 100.0 * busy / static_cast<double>(s->total - g_cpu_last->total);
  }
  g_cpu_last = *s;
  return round_even(std::clamp(pct, 0.0, 100.0));
}

std::optional<long long> ram_percent() {
  std::ifstream f("/proc/meminfo");
  double total = -1, avail = -1;
  for (std::string line; std::getline(f, line);) {
    auto parts = text::split(line);
    if (parts.size() < 2) continue;
    if (parts[0] == "MemTotal:") total = std::stod(parts[1]);
    if (parts[0] == "MemAvailable:") avail = std::stod(parts[1]);
  }
  if (total <= 0 || avail < 0) return std::nullopt;
  return round_even(100.0 * (total - avail) / total);
}

std::optional<std::pair<unsigned long long, unsigned long long>> net_totals() {
  std::ifstream f("/proc/net/dev");
  if (!f) return std::nullopt;
  unsigned long long rx = 0, tx = 0;
  bool any = false;
  for (std::string line; std::getline(f, line);) {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    auto cols = text::split(line.substr(colon + 1));
    if (cols.size() < 9) continue;
    rx += std::stoull(cols[0]);
    tx += std::stoull(cols[8]);
    any = true;
  }
  if (!any) return std::nullopt;
  return std::make_pair(rx, tx);
}

// ---- choice and focus

std::mutex g_mu;
std::vector<std::string> g_phone_target, g_pc_target;
std::string g_focus = "pc";
double g_cache_at = 0.0;
std::optional<json> g_cache;

std::vector<std::string>& choice_of(const std::string& kind) { return kind == "phone" ? g_phone_target : g_pc_target; }

std::vector<std::string> chosen(const std::string& kind) {
  std::lock_guard<std::mutex> g(g_mu);
  std::vector<std::string> ids;
  for (const auto& id : choice_of(kind))
    if (!id.empty()) ids.push_back(id);
  return ids;
}

std::string as_text(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return "None";
  return v.dump();
}

}  // namespace

json _phone_rows() {
  std::vector<shop::BenchReport> reports = INVENTORY_FN ? INVENTORY_FN() : shop::inventory();
  json rows = json::array();
  for (const shop::BenchReport& r : reports) {
    std::string id = !r.serial.empty() ? r.serial : r.hw_serial;
    std::vector<std::string> parts;
    for (const std::string* p : {&r.brand, &r.model})
      if (!p->empty()) parts.push_back(*p);
    std::string label = text::strip(parts.empty() ? id : text::join(parts, " "));
    if (label.empty()) label = "Phone";
    auto opt = [](const shop::Text& t) { return t ? json(*t) : json(nullptr); };
    rows.push_back(json{{"id", id},
                        {"kind", "phone"},
                        {"label", label},
                        {"model", r.model},
                        {"brand", r.brand},
                        {"android", r.android},
                        {"battery", opt(r.battery_pct)},
                        {"storage_free", opt(r.storage_free)},
                        {"online", true}});
  }
  return rows;
}

json _pc_rows() {
  std::string name = text::strip(read_text("/proc/sys/kernel/hostname"));
  std::string sys = text::strip(read_text("/proc/sys/kernel/ostype"));
  std::string rel = text::strip(read_text("/proc/sys/kernel/osrelease"));
  json row = {{"id", "this"},
              {"kind", "pc"},
              {"label", name.empty() ? "This PC" : name},
              {"os", (sys.empty() ? "Linux" : sys) + " " + rel},
              {"this", true},
              {"online", true},
              {"cpu", nullptr},
              {"ram", nullptr}};
  try {
    auto cpu = cpu_percent();
    if (!cpu) throw std::runtime_error("no processor figures");
    row["cpu"] = *cpu;
    auto ram = ram_percent();
    if (!ram) throw std::runtime_error("no memory figures");
    row["ram"] = *ram;
    try {
      // The root file system stands in for the system drive.
      fs::space_info sp = fs::space("/");
      double used = static_cast<double>(sp.capacity - sp.free);
      double denom = used + static_cast<double>(sp.available);
      row["disk"] = denom > 0 ? round_even(100.0 * used / denom) : 0;
      row["disk_free_gb"] = round1(static_cast<double>(sp.available) / 1e9);
    } catch (const std::exception&) {
      // no disk figures: the row goes without them
    }
    auto net = net_totals();
    if (!net) throw std::runtime_error("no network figures");
    row["net_rx"] = net->first;
    row["net_tx"] = net->second;
  } catch (const std::exception&) {
    // no network figures: the row goes without them
  }
  return json::array({row});
}

json _rows(bool fresh) {
  double t = now();
  {
    std::lock_guard<std::mutex> g(g_mu);
    if (!fresh && g_cache && t - g_cache_at < TTL) return *g_cache;
  }
  json phones_list = json::array();
  try {
    phones_list = _phone_rows();
  } catch (const std::exception& e) {
    print::line("[devices phones] " + text::cut(phones::_describe(e), 120));
  }
  json rec = {{"phones", phones_list}, {"pcs", _pc_rows()}};
  std::lock_guard<std::mutex> g(g_mu);
  g_cache_at = t;
  g_cache = rec;
  return rec;
}

std::string kind_of(const json& kind) {
  return text::startswith(text::lower(as_text(kind)), "ph") ? "phone" : "pc";
}

std::vector<std::string> _as_ids(const json& which) {
  static const std::vector<std::string> all_words = {"all", "sab", "sabhi", "sare", "saare", "*", "sabpe", "sabpar"};
  // Case-sensitive: "AND" in capitals is part of a name.
  static const re::Pattern sep(R"(\s*(?:,|/|\+|\band\b|\baur\b|\bor\b|\bya\b)\s*)");
  std::vector<std::string> pieces;
  if (which.is_null()) return {};
  if (which.is_array()) {
    for (const json& v : which) pieces.push_back(text::strip(as_text(v)));
  } else {
    std::string w = text::strip(as_text(which));
    if (w.empty()) return {};
    if (std::find(all_words.begin(), all_words.end(), text::lower(w)) != all_words.end()) return {};
    pieces = sep.split(w);
  }
  std::vector<std::string> ids;
  for (const std::string& p : pieces) {
    std::string id = text::strip(p);
    if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  return ids;
}

std::string select(const json& kind, const json& which) {
  std::string k = kind_of(kind);
  std::vector<std::string> want = _as_ids(which);
  {
    std::lock_guard<std::mutex> g(g_mu);
    choice_of(k) = want;
  }
  {
    std::lock_guard<std::mutex> g(g_mu);
    g_focus = k;
  }
  std::string what = k == "phone" ? "phones" : "PCs";
  if (want.empty()) return "Now working on ALL " + what + ".";
  std::vector<std::string> names;
  for (const std::string& id : want) {
    std::string l = label_of(k, id);
    names.push_back(l.empty() ? id : l);
  }
  if (names.size() == 1) return "Now working only on " + names[0] + ".";
  return "Now working on " + std::to_string(names.size()) + " " + what + ": " + text::join(names, ", ") + ".";
}

std::string focus() {
  std::lock_guard<std::mutex> g(g_mu);
  return g_focus;
}

json target(const json& kind) {
  std::vector<std::string> ids = chosen(kind_of(kind));
  if (ids.empty()) return "";
  if (ids.size() == 1) return ids[0];
  return json(ids);
}

void forget_missing(const json& kind, const std::vector<std::string>& alive_ids) {
  std::string k = kind_of(kind);
  std::lock_guard<std::mutex> g(g_mu);
  std::vector<std::string>& cur = choice_of(k);
  std::vector<std::string> kept;
  for (const auto& id : cur)
    if (std::find(alive_ids.begin(), alive_ids.end(), id) != alive_ids.end()) kept.push_back(id);
  if (kept.size() < cur.size()) cur = kept;
}

json list_all(bool fresh) {
  json rows = _rows(fresh);
  for (const auto& [k, key] : {std::pair<std::string, std::string>{"phone", "phones"}, {"pc", "pcs"}}) {
    std::vector<std::string> before;
    {
      std::lock_guard<std::mutex> g(g_mu);
      before = choice_of(k);
    }
    std::vector<std::string> alive;
    for (const json& r : rows[key]) alive.push_back(r.value("id", ""));
    forget_missing(k, alive);
    std::lock_guard<std::mutex> g(g_mu);
    // The only chosen phones have gone: commands go back to the PC.
    if (!before.empty() && choice_of(k).empty() && g_focus == k) g_focus = "pc";
  }
  return json{{"phones", rows["phones"]},
              {"pcs", rows["pcs"]},
              {"target", json{{"phone", target("phone")}, {"pc", target("pc")}}},
              {"focus", focus()}};
}

std::string label_of(const json& kind, const json& dev_id) {
  if (!dev_id.is_string()) return "";
  json rows = _rows(false);
  for (const json& r : rows[kind_of(kind) == "phone" ? "phones" : "pcs"])
    if (r.value("id", "") == dev_id.get<std::string>()) return r.value("label", "");
  return "";
}

std::string summary() {
  json l = list_all(false);
  size_t nph = l["phones"].size();
  std::string suffix;
  json t = l["target"]["phone"];
  std::vector<std::string> ids;
  if (t.is_string() && !t.get<std::string>().empty()) ids.push_back(t.get<std::string>());
  if (t.is_array())
    for (const json& v : t) ids.push_back(v.get<std::string>());
  if (!ids.empty()) {
    std::vector<std::string> labels;
    for (const std::string& id : ids) {
      std::string lab;
      for (const json& r : l["phones"])
        if (r.value("id", "") == id) lab = r.value("label", "");
      labels.push_back(lab.empty() ? id : lab);
    }
    suffix = " (on " + text::join(labels, ", ") + ")";
  } else if (nph > 0) {
    suffix = " (on all)";
  }
  size_t npc = l["pcs"].size();
  return "Connected: " + std::to_string(nph) + " phone" + (nph == 1 ? "" : "s") + suffix + ", " +
         std::to_string(npc) + " PC" + (npc == 1 ? "" : "s") + ".";
}

void _reset_for_tests() {
  std::lock_guard<std::mutex> g(g_mu);
  g_phone_target.clear();
  g_pc_target.clear();
  g_focus = "pc";
  g_cache_at = 0.0;
  g_cache.reset();
}

// ---- the registry behind the grammar

std::string Registry::focus() { return devices::focus(); }
json Registry::target(std::string_view kind) { return devices::target(std::string(kind)); }
json Registry::list_all(bool fresh) { return devices::list_all(fresh); }
json Registry::rows(bool fresh) { return devices::_rows(fresh); }
std::string Registry::label_of(std::string_view kind, std::string_view dev_id) {
  return devices::label_of(std::string(kind), std::string(dev_id));
}
std::string Registry::select(std::string_view kind, const json& which) {
  return devices::select(std::string(kind), which);
}

}  // namespace devices
