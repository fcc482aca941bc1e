#pragma once
// What the grammar reads of other subsystems: the contacts book, the device registry, the open
// numbered choice and the target-device test.
//
// Each is an interface with an in-memory stand-in installed at start, so the grammar works (as if
// no contact is saved and no phone is connected) before the owning subsystem exists. The owner
// installs its real implementation with the matching set_...() call; tests install fakes the
// same way and pass nullptr to put the stand-in back.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"

namespace agent {

// ---- contacts book: spoken names -> saved contacts
class ContactsBook {
 public:
  virtual ~ContactsBook() = default;
  // Folding key of a spoken name -> stored value (a contact name, or "+" and digits), in the
  // book's order; a fresh copy on each call.
  virtual std::vector<std::pair<std::string, std::string>> book() = 0;
  // Folding key: lower case, only a-z and spaces, repeated letters cut to one, spaces single.
  virtual std::string norm(std::string_view name) = 0;
  // True when the name's key is in the book or resolve() maps it to something else.
  virtual bool is_known(std::string_view spoken) = 0;
  // The contact a family word stands for; any other text comes back stripped.
  virtual std::string kin(std::string_view name) = 0;
  // The stored value for a spoken name (exact key, close key, consonant skeleton), else the
  // stripped text unchanged.
  virtual std::string resolve(std::string_view spoken) = 0;
  // Removes every learned alias whose key or value folds to the name's key; how many went.
  virtual int forget(std::string_view name) = 0;
  // Teaches the book that the spoken name stands for the contact `canonical`.
  virtual void learn(std::string_view spoken, std::string_view canonical) = 0;
  // "mother" or "father" when the whole name is a family word, or names the contact a family
  // word is tied to; else no value.
  virtual std::optional<std::string> family_of(std::string_view name) = 0;
};

// The family words, mother first, each family's words in their order.
using KinFamilies = std::vector<std::pair<std::string, std::vector<std::string>>>;
const KinFamilies& kin_families();
// Folding keys of other relatives ("mama", "nani", ...) that never count as a family word's key.
const std::vector<std::string>& not_family_keys();

// A book held in memory, following the book's matching rules: exact folding key, else the
// closest key with a similarity ratio of at least 0.72, else the first key with the same
// consonant skeleton. The stand-in is an empty one.
class BookInMemory : public ContactsBook {
 public:
  BookInMemory() = default;
  // Saved contact names (their folding keys become the book's keys), e.g. {"Nirmal Joshi"}.
  explicit BookInMemory(const std::vector<std::string>& names);
  // Adds or replaces one entry: spoken name -> stored value.
  void add(std::string_view spoken, std::string value);
  // A family word (lower case) and the contact it stands for.
  void add_kin(std::string_view word, std::string contact);

  std::vector<std::pair<std::string, std::string>> book() override;
  std::string norm(std::string_view name) override;
  bool is_known(std::string_view spoken) override;
  std::string kin(std::string_view name) override;
  std::string resolve(std::string_view spoken) override;
  int forget(std::string_view name) override;
  void learn(std::string_view spoken, std::string_view canonical) override;
  // By the family words, then by the contacts that add_kin() tied to a family word.
  std::optional<std::string> family_of(std::string_view name) override;

 private:
  std::mutex mu_;
  std::vector<std::pair<std::string, std::string>> entries_;
  std::vector<std::pair<std::string, std::string>> kin_;
};

std::shared_ptr<ContactsBook> contacts();
void set_contacts(std::shared_ptr<ContactsBook> book);

// ---- device registry: the phones and PCs, the device focus and the chosen targets
class DeviceRegistry {
 public:
  virtual ~DeviceRegistry() = default;
  // "phone" or "pc": the kind of device that holds the focus.
  virtual std::string focus() = 0;
  // The chosen devices of a kind ("ph..." means the phone): "" when none, an id, or a list.
  virtual json target(std::string_view kind) = 0;
  // {phones: rows, pcs: [this PC], target, focus}; each row has id, kind and label.
  virtual json list_all(bool fresh = false) = 0;
  // {phones, pcs} from a cache at most 4 seconds old unless fresh.
  virtual json rows(bool fresh = false) = 0;
  // The label of the row with that id among the current rows of the kind, or "".
  virtual std::string label_of(std::string_view kind, std::string_view dev_id) = 0;
  // Makes `which` ("" for all, an id, a list of ids) the kind's target and the kind the focus;
  // returns the spoken sentence.
  virtual std::string select(std::string_view kind, const json& which) = 0;
};

// A registry held in memory: the focus and targets as the real one keeps them, over a list of
// phone rows the owner sets. The stand-in knows no phone and this PC only.
class DevicesInMemory : public DeviceRegistry {
 public:
  DevicesInMemory();
  void set_phones(json rows);
  void set_pc_label(std::string label);

  std::string focus() override;
  json target(std::string_view kind) override;
  json list_all(bool fresh = false) override;
  json rows(bool fresh = false) override;
  std::string label_of(std::string_view kind, std::string_view dev_id) override;
  std::string select(std::string_view kind, const json& which) override;

 protected:
  std::mutex mu_;
  json phones_ = json::array();
  std::string pc_label_ = "This PC";
  std::string focus_ = "pc";
  std::vector<std::string> phone_target_;
  std::vector<std::string> pc_target_;
};

std::shared_ptr<DeviceRegistry> devices();
void set_devices(std::shared_ptr<DeviceRegistry> registry);
// Whether commands go to the phone: the registry's focus is on it and a phone is the target or
// connected. A registry fault sends them to the PC.
bool phone_has_focus();

// ---- the one open numbered choice
struct ChoicePending {
  std::string kind = "none";
  json labels = json::array();  // the offered labels; empty when no choice is open
  json data = json::array();
  double at = 0.0;              // when it was offered, seconds since 1970
};

// The life of an offer, in seconds.
inline constexpr double CHOICE_LIFETIME = 180.0;

// A row taken from the offer: its kind and its item.
struct ChoiceTaken {
  std::string kind;
  json item;
};

class NumberedChoices {
 public:
  virtual ~NumberedChoices() = default;
  // A copy of the record as it is now.
  virtual ChoicePending pending() = 0;
  // True while the offer has labels and is younger than CHOICE_LIFETIME.
  virtual bool waiting() = 0;
  // When the offer was made while it has labels, however old; no value when it has none.
  // Copies nothing, for callers that need no more than that.
  virtual std::optional<double> offered_at() = 0;
  // The row numbered n (from 1; a number or a text of digits) when the offer is waiting and
  // has that item; the offer is closed in the same step. Otherwise no value, offer left open.
  virtual std::optional<ChoiceTaken> take(const json& n) = 0;
  // Closes the offer: kind none, no labels, no data, at 0.
  virtual void clear() = 0;
  // Replaces the offer with the first five labels and data items, offered now; returns the
  // prompt, a blank and the "%d) %s" items joined by three blanks, then "   -- say the number.".
  virtual std::string offer(std::string kind, const json& labels, const json& data, std::string_view prompt) = 0;
  // Replaces the whole offer in one step.
  virtual void set(ChoicePending p) = 0;
};

class ChoicesInMemory : public NumberedChoices {
 public:
  ChoicePending pending() override;
  bool waiting() override;
  std::optional<double> offered_at() override;
  std::optional<ChoiceTaken> take(const json& n) override;
  void clear() override;
  std::string offer(std::string kind, const json& labels, const json& data, std::string_view prompt) override;
  void set(ChoicePending p) override;

 private:
  std::mutex mu_;
  ChoicePending p_;
};

std::shared_ptr<NumberedChoices> choices();
void set_choices(std::shared_ptr<NumberedChoices> c);

// ---- the device the current command is aimed at
// "phone" or "pc": the device of the latest routed turn when that is under 30 seconds old, else
// "phone" when commands go to the phone (phone_has_focus), else "pc".
std::string _target_dev();
// The same at a time already read (a router turn reads the clock once).
std::string _target_dev(double now);
// Test seam: the device _target_dev answers.
inline std::function<std::string()> TARGET_DEV_FN;

// ---- the device pick: a phone picked from a numbered offer
// Makes the device the phone target and runs the action parked by the which-phone question
// when it was parked less than 120 s ago (the parked action is cleared either way); the
// selection's sentence, with the action's sentence or its failure after it.
std::string _device_pick(const json& dev_id);

}  // namespace agent
