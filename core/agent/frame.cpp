#include "core/agent/frame.h"

#include <chrono>
#include <stdexcept>

#include "base/wall_clock.h"

namespace agent {

double now_seconds() {
  return NOW_FN ? NOW_FN() : wall_clock::now();
}

bool truthy(const json& v) {
  switch (v.type()) {
    case json::value_t::null:
      return false;
    case json::value_t::boolean:
      return v.get<bool>();
    case json::value_t::number_integer:
      return v.get<long long>() != 0;
    case json::value_t::number_unsigned:
      return v.get<unsigned long long>() != 0;
    case json::value_t::number_float:
      return v.get<double>() != 0.0;
    case json::value_t::string:
      return !v.get_ref<const std::string&>().empty();
    case json::value_t::array:
    case json::value_t::object:
    case json::value_t::binary:
      return !v.empty();
    default:
      return false;
  }
}

// ---- Record

Record::Record(json initial) : initial_(std::move(initial)), data_(initial_) {}

json Record::get(std::string_view field, const json& def) const {
  std::lock_guard<std::mutex> g(mu_);
  auto it = data_.find(field);
  return it == data_.end() ? def : *it;
}

std::string Record::get_str(std::string_view field, std::string_view def) const {
  std::lock_guard<std::mutex> g(mu_);
  auto it = data_.find(field);
  if (it == data_.end() || !it->is_string()) return std::string(def);
  return it->get<std::string>();
}

double Record::get_num(std::string_view field, double def) const {
  std::lock_guard<std::mutex> g(mu_);
  auto it = data_.find(field);
  if (it == data_.end() || !it->is_number()) return def;
  return it->get<double>();
}

bool Record::get_bool(std::string_view field) const {
  std::lock_guard<std::mutex> g(mu_);
  auto it = data_.find(field);
  return it != data_.end() && truthy(*it);
}

std::size_t Record::list_size(std::string_view field) const {
  std::lock_guard<std::mutex> g(mu_);
  auto it = data_.find(field);
  return it != data_.end() && it->is_array() ? it->size() : 0;
}

json Record::snapshot() const {
  std::lock_guard<std::mutex> g(mu_);
  return data_;
}

void Record::write(json& slot, json value) {
  // The type too: 0 and 0.0 compare equal but are written out differently.
  if (slot.type() == value.type() && slot == value) return;
  slot = std::move(value);
  changed();
}

void Record::set(std::string_view field, json value) {
  std::lock_guard<std::mutex> g(mu_);
  // Looked up in place: the key is made only for a new field.
  auto it = data_.find(field);
  write(it != data_.end() ? *it : data_[std::string(field)], std::move(value));
}

template <class Held, class Value>
void Record::set_in_place(std::string_view field, const Value& value) {
  std::lock_guard<std::mutex> g(mu_);
  auto it = data_.find(field);
  if (it != data_.end())
    if (Held* held = it->template get_ptr<Held*>()) {
      if (*held == value) return;
      *held = value;  // a text keeps its room
      changed();
      return;
    }
  write(it != data_.end() ? *it : data_[std::string(field)], json(Held(value)));
}

void Record::set_text(std::string_view field, std::string_view value) { set_in_place<std::string>(field, value); }

void Record::set_flag(std::string_view field, bool value) { set_in_place<bool>(field, value); }

void Record::update(const json& fields) {
  if (!fields.is_object()) throw std::invalid_argument("record update needs an object");
  std::lock_guard<std::mutex> g(mu_);
  for (auto it = fields.begin(); it != fields.end(); ++it) write(data_[it.key()], it.value());
}

void Record::reset() { update(initial_); }

bool Record::is_open(std::string_view key_field) const { return get_bool(key_field); }

bool Record::is_open(std::string_view key_field, double life_seconds, double now) const {
  std::lock_guard<std::mutex> g(mu_);
  auto key = data_.find(key_field);
  if (key == data_.end() || !truthy(*key)) return false;
  auto at = data_.find("at");
  double t = (at != data_.end() && at->is_number()) ? at->get<double>() : 0.0;
  return now - t < life_seconds;
}

// ---- PhonePickRecord

PhonePickRecord::PhonePickRecord() : Record(json{{"fn", nullptr}, {"what", ""}, {"at", 0.0}}) {}

void PhonePickRecord::park(Action fn, std::string what, double at) {
  std::lock_guard<std::mutex> g(mu_);
  bool set = static_cast<bool>(fn);
  fn_ = std::move(fn);
  data_["fn"] = set ? json(true) : json(nullptr);
  data_["what"] = std::move(what);
  data_["at"] = at;
  changed();  // a new action is a change even when its fields read the same
}

PhonePickRecord::Action PhonePickRecord::action() const {
  std::lock_guard<std::mutex> g(mu_);
  return fn_;
}

PhonePickRecord::Action PhonePickRecord::take() {
  std::lock_guard<std::mutex> g(mu_);
  Action fn = std::move(fn_);
  fn_ = nullptr;
  for (auto it = initial_.begin(); it != initial_.end(); ++it) write(data_[it.key()], it.value());
  if (fn) changed();
  return fn;
}

void PhonePickRecord::reset() { take(); }

// ---- the records, with their initial values

Record _current(json{{"text", ""}});
Record _last_app(json{{"name", nullptr}, {"pkg", nullptr}, {"where", nullptr}, {"at", 0.0}});
Record _last_contact(json{{"name", nullptr}});
Record _pending_contact(json{{"spoken", nullptr},
                             {"message", nullptr},
                             {"options", json::array()},
                             {"at", 0.0},
                             {"asked", ""},
                             {"where", "pc"},
                             {"numbers", json::array()},
                             {"intent", "message"}});
Record _number_confirm(json{{"on", nullptr}});
Record _pending_call(json{{"number", ""}, {"which", ""}, {"at", 0.0}});
Record _pending_recipe(json{{"name", nullptr}, {"values", json::object()}, {"options", json::array()}, {"at", 0.0}});
PhonePickRecord _after_phone_pick;
Record _pending_msg(json{{"who", ""}, {"number", ""}, {"message", ""}, {"at", 0.0}});
Record _search_focus(json{{"at", 0.0}});
Record _last_site(json{{"name", ""}, {"at", 0.0}});
Record _last_yt(json{{"query", ""}, {"vids", json::array()}, {"shown", 0}, {"at", 0.0}});
Record _last_web(json{{"query", ""}, {"sources", json::array()}, {"at", 0.0}});
Record _pending_send(json{{"contact", nullptr}, {"at", 0.0}});
Record _pending_confirm(json{{"message", nullptr}, {"who", nullptr}, {"at", 0.0}});
Record _ask_dev(json{{"dev", "pc"}, {"at", 0.0}});
Record _turn(json{{"n", 0}, {"acted", false}, {"asked", false}});

PcLock _pc_lock;

const std::vector<OpenList>& open_lists() {
  static const std::vector<OpenList> lists = {
      {"contact", &_pending_contact, "options"}, {"send", &_pending_send, "contact"},
      {"call", &_pending_call, "number"},        {"confirm", &_pending_confirm, "message"},
      {"recipe", &_pending_recipe, "options"},   {"msgok", &_pending_msg, "message"},
  };
  return lists;
}

// ---- PcLock

bool PcLock::acquire(double seconds) {
  std::unique_lock<std::mutex> g(mu_);
  if (seconds <= 0) {
    if (held_) return false;
  } else {
    auto limit = std::chrono::steady_clock::now() +
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                     std::chrono::duration<double>(seconds));
    if (!cv_.wait_until(g, limit, [this] { return !held_; })) return false;
  }
  held_ = true;
  return true;
}

void PcLock::release() {
  {
    std::lock_guard<std::mutex> g(mu_);
    if (!held_) throw std::logic_error("release of the PC lock while it is not held");
    held_ = false;
  }
  cv_.notify_one();
}

bool PcLock::locked() const {
  std::lock_guard<std::mutex> g(mu_);
  return held_;
}

}  // namespace agent
