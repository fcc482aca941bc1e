#pragma once
// The assistant's between-turn records, the PC lock and the test seams.
//
// Each record is one mutable field map created once for the process and never replaced, so a
// reference to it stays valid forever. Writers set one field or several in one step; a reset
// writes the record's initial values back (fields added later by writers stay). A pending
// record is open while its key field is set and it is younger than its reader's lifetime; an
// expired record is simply ignored by its readers, never cleared by a timer.
//
// A mutex guards every record so that the live session's writes and a work-mode turn never
// race; each operation is atomic on its own, readers copy what they need at once.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace agent {

// Wall-clock seconds since 1970, as the records' `at` fields hold them; NOW_FN's time when set.
double now_seconds();
// A clock in place of the system's (tests set it before the turn they time and clear it after).
inline std::function<double()> NOW_FN;

// Python's truth of a field value: null, false, 0, "", [] and {} are false.
bool truthy(const json& v);

class Record {
 public:
  explicit Record(json initial);
  virtual ~Record() = default;
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;

  // One field; `def` when the field is missing.
  json get(std::string_view field, const json& def = nullptr) const;
  // The field when it is a text, else `def` (a missing or none field reads as `def`).
  std::string get_str(std::string_view field, std::string_view def = "") const;
  // The field when it is a number, else `def`.
  double get_num(std::string_view field, double def = 0.0) const;
  // The field's truth; a missing field is false.
  bool get_bool(std::string_view field) const;
  // The entries of a list field, without copying it; 0 when the field is missing or no list.
  std::size_t list_size(std::string_view field) const;
  // Every field, as it is now.
  json snapshot() const;

  void set(std::string_view field, json value);
  // A text field, written into the field's own text when it holds one (no new text is made).
  void set_text(std::string_view field, std::string_view value);
  // A true-or-false field, written in place when it holds one.
  void set_flag(std::string_view field, bool value);
  // Several fields in one step (`fields` is an object).
  void update(const json& fields);
  // The initial values written back into the same record.
  virtual void reset();
  const json& initial() const { return initial_; }

  // Grows with every write that changes a field: a reader that keeps what it read may reuse it
  // while this stays the same. A write of the value a field already holds changes nothing.
  std::uint64_t version() const { return version_.load(std::memory_order_acquire); }

  // Open: the key field is set and, with a lifetime, now - at is below it.
  bool is_open(std::string_view key_field) const;
  bool is_open(std::string_view key_field, double life_seconds, double now = now_seconds()) const;

 protected:
  // Writes `value` into `slot` unless it holds that already; under mu_.
  void write(json& slot, json value);
  // Writes `value` into the field's own value when that is a Held already, else as write does.
  template <class Held, class Value>
  void set_in_place(std::string_view field, const Value& value);
  void changed() { version_.fetch_add(1, std::memory_order_release); }

  mutable std::mutex mu_;
  const json initial_;
  json data_;

 private:
  std::atomic<std::uint64_t> version_{0};
};

// The action to resume once the user has picked a phone; key field `fn`.
class PhonePickRecord : public Record {
 public:
  using Action = std::function<std::string()>;
  PhonePickRecord();
  // Fills fn, what and at in one step (fn shows as true in the field map).
  void park(Action fn, std::string what, double at = now_seconds());
  // The parked action (empty when none); does not clear it.
  Action action() const;
  // The parked action, with the record reset to its initial values in the same step.
  Action take();
  void reset() override;

 private:
  Action fn_;
};

// ---- records shared by several subsystems (fields and initial values as documented in frame.cpp)
extern Record _current;           // the turn being handled: text, question, tool_ran, confirmed_name, live
extern Record _last_app;          // name, pkg, where, at (+ pc_window, pc_at)
extern Record _last_contact;      // name
extern Record _pending_contact;   // spoken, message, options, at, asked, where, numbers, intent
extern Record _number_confirm;    // on: none = follow the setting, true/false = spoken override
extern Record _pending_call;      // number, which, at
extern Record _pending_recipe;    // name, values, options, at
extern PhonePickRecord _after_phone_pick;  // fn, what, at
extern Record _pending_msg;       // who, number, message, at
extern Record _search_focus;      // at
extern Record _last_site;         // name, at
extern Record _last_yt;           // query, vids, shown, at (+ where, playing)
extern Record _last_web;          // query, sources, at
extern Record _pending_send;      // contact, at (every writer parks the recipient under `contact`)
extern Record _pending_confirm;   // message, who, at
extern Record _ask_dev;           // dev, at
extern Record _turn;              // n, acted, asked

// Readers' lifetimes, in seconds.
namespace life {
inline constexpr double PENDING_CONTACT = 180.0;
inline constexpr double PENDING_RECIPE = 180.0;
inline constexpr double LAST_YT = 180.0;
inline constexpr double AFTER_PHONE_PICK = 120.0;
inline constexpr double PENDING_SEND = 120.0;
inline constexpr double PENDING_MSG = 60.0;
inline constexpr double PENDING_CALL = 30.0;
inline constexpr double SEARCH_FOCUS = 30.0;
inline constexpr double ASK_DEV = 30.0;
inline constexpr double PENDING_CONFIRM = 300.0;
inline constexpr double LAST_SITE = 300.0;
inline constexpr double LAST_APP = 300.0;
inline constexpr double LAST_WEB = 600.0;
}  // namespace life

// One record that the router's list keeper treats as an open list.
struct OpenList {
  std::string_view name;  // "contact", "send", "call", "confirm", "recipe", "msgok"
  Record* record;
  std::string_view key_field;
};
// The six records of the list keeper, in its order (the numbered choice lives elsewhere).
const std::vector<OpenList>& open_lists();

// ---- the PC lock: plain, not re-entrant, one work-mode turn at a time
class PcLock {
 public:
  // Waits at most `seconds` (0 = try once); true when the lock was obtained.
  bool acquire(double seconds);
  // Throws std::logic_error when the lock is not held.
  void release();
  bool locked() const;

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool held_ = false;
};
extern PcLock _pc_lock;

// Holds the PC lock for a scope when it was obtained.
class PcLockHold {
 public:
  PcLockHold(PcLock& lock, double seconds) : lock_(lock), held_(lock.acquire(seconds)) {}
  ~PcLockHold() {
    if (held_) lock_.release();
  }
  PcLockHold(const PcLockHold&) = delete;
  PcLockHold& operator=(const PcLockHold&) = delete;
  explicit operator bool() const { return held_; }

 private:
  PcLock& lock_;
  bool held_;
};

// How long a work-mode turn waits for the PC lock, and its reply when it gives up.
inline constexpr double PC_LOCK_WAIT = 20.0;
inline constexpr std::string_view PC_BUSY_REPLY =
    "The previous task is still running, sir. Please wait for it to finish.";

// ---- test seams (none at start; tests replace them)
// The internet check's answer in place of the network probe.
inline std::function<bool()> NET_PROBE_FN;
// The second speech pass: WAV bytes and the vocabulary -> the heard text.
inline std::function<std::string(const std::string& wav, const std::vector<std::string>& vocab)>
    SECOND_EAR_FN;
// A true value lets phone skills pause for the screen to settle; false skips every pause.
inline std::atomic<double> SEND_WAIT{1.0};

}  // namespace agent
