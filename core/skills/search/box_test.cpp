/*
 * Checks which on-screen item is taken for a search box, and which app name stands for the phone's
 * current app. The box cases pass made-up items straight to _search_box; the app cases work
 * through the fixture's fake phone and its clock, together with the remembered last app.
 */
#include <gtest/gtest.h>

#include "core/skills/search/search.h"
#include "core/skills/search/testing/phone.h"

namespace search {
namespace {

using testing::item;

TEST(SearchBox, TheFieldThatLooksMostLikeOne) {
  screen::Item icon = item("", 120, "com.x:id/search_button", "ImageButton", 1000);
  screen::Item field = item("Search", 120, "com.x:id/search_src_text", "EditText", 500);
  EXPECT_EQ(_search_box({icon, field}), field);  // 6 over the icon's 4

  // An edit field with no search wording is refused even when it is the only candidate, so a query
  // is not typed into a message box.
  screen::Item plain_edit = item("Type a message", 2200, "com.x:id/entry", "EditText");
  EXPECT_EQ(_search_box({plain_edit}), std::nullopt);
  EXPECT_EQ(_search_box({}), std::nullopt);

  screen::Item hindi = item("खोज", 150, "", "TextView");
  EXPECT_EQ(_search_box({plain_edit, hindi}), hindi);

  screen::Item first = item("Search songs", 100, "", "TextView", 200);
  screen::Item second = item("Search artists", 200, "", "TextView", 200);
  EXPECT_EQ(_search_box({first, second}), first);
}

class ContextApp : public testing::PhoneTest {};

TEST_F(ContextApp, RecentPhoneAppThenTheAppInFront) {
  rest_ok();
  front("com.flipkart.android");
  // An age of 299 still counts as recent and 300 does not, so the limit itself is already too old.
  agent::_last_app.update({{"name", "myntra"}, {"where", "phone"}, {"at", clock - 299}});
  EXPECT_EQ(_phone_context_app(), "myntra");
  agent::_last_app.set("at", clock - 300);
  EXPECT_EQ(_phone_context_app(), "flipkart");
  // A brand-new entry from the PC must not win over the app in front on the phone.
  agent::_last_app.update({{"where", "pc"}, {"at", clock}});
  EXPECT_EQ(_phone_context_app(), "flipkart");
}

TEST_F(ContextApp, NamesForThePackageInFront) {
  rest_ok();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"com.android.vending", "playstore"},  // first of the names that share it
      {"com.eterno.shortvideos", "josh"},    // only the label table knows it
      {"org.unknown.thing", ""},
  };
  for (const auto& [pkg, want] : cases) {
    adb.clear_log();
    front(pkg);
    EXPECT_EQ(_phone_context_app(), want) << pkg;
  }
  // The last package of the loop is still in front; now a live label names it, and the name comes
  // back in lower case.
  phone_apps_face->live_labels = [] { return nlohmann::ordered_json{{"org.unknown.thing", "Chhota Bazaar"}}; };
  EXPECT_EQ(_phone_context_app(), "chhota bazaar");
}

TEST_F(ContextApp, SeveralPhonesAreNotRead) {
  rest_ok();
  // An array names several phones, so there is no single front app to report, and no adb call may
  // be spent on finding out.
  target = nlohmann::ordered_json::array({"S1", "S2"});
  EXPECT_EQ(_phone_context_app(), "");
  EXPECT_TRUE(adb.calls().empty());
}

}  // namespace
}  // namespace search
