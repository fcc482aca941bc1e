#pragma once
// Inside the contacts book: the one lock of the writers and the settings it reads.
#include <mutex>

#include "core/contacts/contacts.h"

namespace contacts::detail {

// Held across each read-change-write of "contacts.json", so two writers both survive.
std::mutex& write_mutex();
// _save without taking the lock; the caller holds write_mutex().
bool save_locked(const json& data);
// The value of a settings key when it is an object, else an empty object.
json setting_map(const char* key);

}  // namespace contacts::detail
