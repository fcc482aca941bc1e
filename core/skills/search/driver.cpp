// Searching inside a phone app through its own search box, the way a person would.
#include <fmt/printf.h>

#include "base/text.h"
#include "core/agent/app_control_face.h"
#include "core/agent/phone_apps_face.h"
#include "core/phones/phones.h"
#include "core/skills/search/internal.h"
#include "core/skills/search/search.h"

namespace search {

namespace {

json ids_of(const phones::PhoneResults& done) {
  json ids = json::array();
  for (const auto& [id, ok] : done) ids.push_back(id);
  return ids;
}

// A lower-cased substring test, so a full class name such as android.widget.EditText counts too.
bool is_edit(const screen::Item& it) { return text::contains(text::lower(it.kind), "edittext"); }

// The pointer leads into the caller's list, so callers keep that list in a local variable for as
// long as they use the result.
const screen::Item* first_edit(const Items& items) {
  for (const screen::Item& it : items)
    if (is_edit(it)) return &it;
  return nullptr;
}

}  // namespace

// Brings its own leading " -- ", so callers can put it right after a sentence; it is empty when
// there are no results or no recorded error.
std::string because_of(const phones::PhoneResults& done) {
  std::string why = done.empty() ? "" : phones::last_error(ids_of(done));
  return why.empty() ? "" : " -- " + why;
}

// Brings the app to the front, taps its search box, types, presses Enter and then judges the
// screen. The status tells the caller how far it got: no_box means the app was there but nothing
// to tap was found, while typed covers both visible and unreadable results.
seams::AppSearch _phone_search_ui(const std::string& q, const std::string& a, const json& target) {
  using seams::SearchDone;
  std::string pkg = seams::phone_apps->phone_app_pkg(a);
  if (pkg.empty()) return {SearchDone::failed, seams::phone_apps->phone_app_missing(a, "open")};
  // With an array of phones there is no one front app, so the name stays empty, differs from pkg,
  // and the app is opened on the whole target.
  std::string front = target.is_array() ? "" : phones::front_package(serial_of(target));
  if (front != pkg) {
    phones::PhoneResults done = phones::open_app(pkg, target);
    if (phones::count_ok(done) == 0)
      return {SearchDone::failed, fmt::sprintf("I could not open %s on your phone, sir%s.", a, because_of(done))};
    _wait(1.5);
  }

  std::optional<screen::Item> box;
  // The screen is read at most twice, since an app that has just opened may not have drawn its box
  // yet.
  for (int attempt = 0; attempt < 2 && !box; ++attempt) {
    box = _search_box(_phone_items());
    if (!box) _wait(0.8);
  }
  if (!box) return {SearchDone::no_box, fmt::sprintf("I could not find a search box in %s on your phone, sir.", a)};
  phones::tap(box->x, box->y, target);
  _wait(0.6);
  if (!is_edit(*box)) {
    // A search icon opens the real field on the next screen.
    _wait(0.9);
    Items next = _phone_items();
    if (const screen::Item* field = first_edit(next)) {
      phones::tap(field->x, field->y, target);
      _wait(0.4);
    }
  }

  phones::PhoneResults done = phones::type_text(q, target);
  // Only when no phone took the text is the screen read again, a field tapped and the typing
  // repeated, once. Success on one of several phones is enough to go on.
  if (phones::count_ok(done) == 0) {
    _wait(0.9);
    Items next = _phone_items();
    if (const screen::Item* field = first_edit(next)) {
      phones::tap(field->x, field->y, target);
      _wait(0.4);
      done = phones::type_text(q, target);
    }
  }
  if (phones::count_ok(done) == 0)
    return {SearchDone::failed, fmt::sprintf("I could not type in %s's search on your phone, sir%s.", a, because_of(done))};
  phones::press(66, target);

  if (auto offered = _offer_app_results(q, a, 1.8)) return {SearchDone::offered, *offered};
  std::string want = text::lower(q);
  // Edit fields are skipped because the box itself now holds the query and would always match. For
  // "lofi", a row reading "Lofi Beats" counts as a result, the field reading "lofi" does not.
  for (const screen::Item& it : _phone_items())
    if (!is_edit(it) && text::contains(text::lower(it.text), want))
      return {SearchDone::typed, fmt::sprintf("Searched '%s' in %s on your phone.", text::cut(q, 40), a)};
  return {SearchDone::typed,
          fmt::sprintf("I typed '%s' in %s's search on your phone, sir, but no results came up that I could read.",
                       text::cut(q, 40), a)};
}

// Types without opening an app or looking for a box. The app name is looked up only afterwards,
// for the offer of results, so an unknown app does not stop the search.
std::string _phone_search_here(const std::string& q) {
  json target = seams::app_control->phone_target("");
  agent::Done typed = seams::app_control->phone_type_text(q, "");
  if (!typed.done) return typed.said;
  try {
    phones::press(66, target);
  } catch (const std::exception&) {
    // the text is in the box; the results may still come without the Enter key
  }
  std::string app = _phone_context_app();
  if (app.empty()) app = "this app";
  if (auto offered = _offer_app_results(q, app, 1.8)) return *offered;
  return fmt::sprintf("Typed '%s' in the search box on your phone.", text::cut(q, 40));
}

}  // namespace search
