#pragma once
// The device registry: one row per connected phone (from the bench inventory) and one for this
// PC, cached for 4 seconds; which devices of each kind the user chose and which kind commands go
// to (the focus).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "core/agent/neighbours.h"
#include "core/phones/shop.h"

namespace devices {

inline constexpr double TTL = 4.0;

// ---- rows
json _phone_rows();
json _pc_rows();
// {phones, pcs}; the cached record when younger than 4 s unless fresh.
json _rows(bool fresh = false);

// ---- choice and focus
std::string kind_of(const json& kind);  // "phone" for texts beginning "ph" (any case), else "pc"
std::vector<std::string> _as_ids(const json& which);
std::string select(const json& kind, const json& which = "");
std::string focus();
json target(const json& kind);
json list_all(bool fresh = false);
void forget_missing(const json& kind, const std::vector<std::string>& alive_ids);
std::string label_of(const json& kind, const json& dev_id);
std::string summary();

// The registry as the grammar and the other subsystems reach it.
class Registry : public agent::DeviceRegistry {
 public:
  std::string focus() override;
  json target(std::string_view kind) override;
  json list_all(bool fresh = false) override;
  json rows(bool fresh = false) override;
  std::string label_of(std::string_view kind, std::string_view dev_id) override;
  std::string select(std::string_view kind, const json& which) override;
};

// ---- test seams
inline std::function<double()> NOW_FN;                               // seconds
inline std::function<std::vector<shop::BenchReport>()> INVENTORY_FN;  // the bench read
// Back to the state at start: nothing chosen, focus on the PC, no cached rows.
void _reset_for_tests();

}  // namespace devices
