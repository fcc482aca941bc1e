// The face form: a face cannot leave a slot out, the stand-ins answer until the owner installs
// its own, and a test's copy never outlives the test.
#include "core/agent/face.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

struct Greeter {
  seams::Slot<std::string(const std::string&)> greet;
  seams::Slot<int()> count;
};

// A face whose slots lack a function is refused where it is made, not at the first call.
static_assert(!std::is_default_constructible_v<seams::Slot<int()>>);
static_assert(!std::is_constructible_v<seams::Slot<int()>, std::nullptr_t>);
static_assert(!std::is_default_constructible_v<Greeter>);

Greeter quiet() {
  return {.greet = [](const std::string&) { return std::string("nobody here"); }, .count = [] { return 0; }};
}

std::optional<seams::FaceState> listed(const std::string& owner) {
  for (const seams::FaceState& f : seams::catalogue())
    if (f.owner == owner) return f;
  return std::nullopt;
}

TEST(Face, StandInsAnswerUntilTheOwnerInstallsAndTheCatalogueSaysWhich) {
  seams::Face<Greeter> face("greeter_for_test", quiet, "the greeter is not built yet");
  EXPECT_EQ(face->greet("Asha"), "nobody here");
  ASSERT_TRUE(listed("greeter_for_test"));
  EXPECT_FALSE(listed("greeter_for_test")->installed);
  EXPECT_EQ(listed("greeter_for_test")->reason, "the greeter is not built yet");
  auto missing = seams::not_installed();
  EXPECT_TRUE(std::any_of(missing.begin(), missing.end(), [](auto& f) { return f.owner == "greeter_for_test"; }));

  face.install({.greet = [](const std::string& n) { return "hello " + n; }, .count = [] { return 2; }});
  EXPECT_EQ(face->greet("Asha"), "hello Asha");
  EXPECT_EQ(face->count(), 2);
  EXPECT_TRUE(listed("greeter_for_test")->installed);
}

TEST(Face, AFaceThatGoesAwayLeavesTheCatalogue) {
  { seams::Face<Greeter> face("short_lived_for_test", quiet); }
  EXPECT_FALSE(listed("short_lived_for_test"));
}

TEST(Face, ANullFunctionIsRefusedWhenTheFaceIsMade) {
  int (*none)() = nullptr;
  EXPECT_THROW(seams::Slot<int()>{none}, std::invalid_argument);
  EXPECT_THROW(seams::Slot<int()>{std::function<int()>()}, std::invalid_argument);
}

TEST(Face, ATestsCopyChangesOneSlotAndPutsTheFaceBack) {
  seams::Face<Greeter> face("scoped_for_test", quiet);
  face.install({.greet = [](const std::string& n) { return "hello " + n; }, .count = [] { return 2; }});
  {
    seams::Scoped<Greeter> copy(face);
    copy->count = [] { return 7; };
    EXPECT_EQ(face->count(), 7);
    EXPECT_EQ(face->greet("Ravi"), "hello Ravi");  // the slots the test left alone are the installed ones
    // An owner installing during the test is undone with the test's copy.
    face.install(quiet());
    EXPECT_EQ(face->count(), 0);
  }
  EXPECT_EQ(face->count(), 2);
  EXPECT_TRUE(listed("scoped_for_test")->installed);
}

}  // namespace
