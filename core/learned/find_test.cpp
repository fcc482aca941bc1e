// Finding a recorded element again: containment tests, the above and below marks, the shortest
// label, and the readings with their waits.
#include "core/learned/learned.h"
#include "core/learned/testing/book.h"

namespace learned {
namespace {

class Find : public testing::BookTest {
 protected:
  std::optional<std::string> pick(const json& find, const std::vector<screen::Item>& items, const json& values = nullptr) {
    screens = {items};
    auto it = _find(find, values, "phone", "S1", "", 1, 0.5);
    if (!it) return std::nullopt;
    return it->text + "@" + std::to_string(it->y);
  }
};

TEST_F(Find, MatchIsCaseInsensitiveContainment) {
  screen::Item send{"Send message", 10, 10, true, "ImageButton", "uiautomator", "com.app:id/send_btn"};
  json v = {{"kisko", "Meera"}, {"none", ""}};
  struct Case {
    json find;
    bool want;
  };
  const Case cases[] = {
      {nullptr, true},
      {json::object(), true},
      {{{"text", "  send "}}, true},
      {{{"text", "send  message"}}, false},  // inner blanks count
      {{{"kind", "button"}}, true},
      {{{"rid", "id/send"}}, true},
      {{{"rid", "id/call"}}, false},
      {{{"text", "{none}"}}, false},  // emptied by its slot: points at nothing
      {{{"text", "{other}"}}, false},  // a marker without a value stays as text
      {{{"text", 0}}, true},
      {{{"text", "Send"}, {"kind", "EditText"}}, false},
      {{{"above", "zzz"}, {"web", "id=q"}, {"note", "x"}}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(_match(send, c.find, v), c.want) << c.find.dump();
  EXPECT_TRUE(_match(screen::Item{"Chat {other}"}, {{"text", "{other}"}}, v));
}

TEST_F(Find, PicksTheShortestHitWithinTheMarks) {
  std::vector<screen::Item> page = {item("Meera Iyer", 100), item("Meera", 200), item("Header", 150),
                                    item("Footer", 400), item("Meera", 300), item("Meera Iyer work", 500)};
  EXPECT_EQ(pick({{"text", "meera"}}, page), "Meera@200");
  EXPECT_EQ(pick({{"text", "meera"}, {"below", "header"}}, page), "Meera@200");
  EXPECT_EQ(pick({{"text", "meera iyer"}, {"below", "footer"}}, page), "Meera Iyer work@500");
  EXPECT_EQ(pick({{"text", "meera"}, {"above", "footer"}, {"below", "meera iyer work"}}, page), std::nullopt);
  EXPECT_EQ(pick({{"text", "meera"}, {"above", "nowhere"}}, page), "Meera@200");  // an absent mark changes nothing
  // An item at the very height of the mark is not kept.
  EXPECT_EQ(pick({{"text", "x"}, {"above", "mark"}}, {item("x1", 100), item("mark", 100), item("x22", 50)}), "x22@50");
  // Several mark items: the topmost bounds "above", the lowest bounds "below".
  std::vector<screen::Item> marks = {item("m", 100), item("hit a", 50), item("hit b", 150), item("m", 200),
                                     item("hit c", 250)};
  EXPECT_EQ(pick({{"text", "hit"}, {"above", "m"}}, marks), "hit a@50");
  EXPECT_EQ(pick({{"text", "hit"}, {"below", "m"}}, marks), "hit c@250");
  // An empty label counts as 999 characters.
  EXPECT_EQ(pick({}, {item("", 1), item("ok", 2)}), "ok@2");
  EXPECT_EQ(pick({}, {item("", 1), item("", 2)}), "@1");
  EXPECT_EQ(pick({}, {item("", 1), item(std::string(999, 'a'), 2)}), "@1");
}

TEST_F(Find, ReadsAgainAfterEachMissWithItsGap) {
  screens = {{}, {item("Other")}, {item("Inbox", 70)}};
  json find = {{"text", "Inbox"}};
  const json before = find;
  auto it = _find(find, nullptr, "pc", "", "Mail");
  ASSERT_TRUE(it);
  EXPECT_EQ(it->y, 70);
  EXPECT_EQ(waits, (std::vector<double>{1.0, 1.0}));
  EXPECT_EQ(reads, std::vector<std::string>(3, "pc||Mail"));
  EXPECT_EQ(find, before);

  waits.clear();
  reads.clear();
  screens = {{item("Other")}};
  EXPECT_FALSE(_find(find, nullptr, "phone", "S1", "", 5, 1.0));
  EXPECT_EQ(waits, std::vector<double>(5, 1.0));  // the last miss waits too
  reads.clear();
  EXPECT_FALSE(_find(find, nullptr, "phone", "S1", "", 0, 1.0));
  EXPECT_TRUE(reads.empty());
  EXPECT_THROW(_find(json("not a mapping"), nullptr, "phone", "", ""), std::invalid_argument);
}

}  // namespace
}  // namespace learned
