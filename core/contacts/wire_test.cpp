#include "core/contacts/wire.h"

#include <gtest/gtest.h>

#include "core/language/grammar/grammar.h"
#include "core/agent/tables/tools.h"
#include "core/contacts/contacts.h"
#include "core/contacts/testing/book_fixture.h"

namespace {

class Wire : public contacts::testing::BookTest {
 protected:
  void TearDown() override {
    agent::set_contacts(nullptr);
    BookTest::TearDown();
  }
};

TEST_F(Wire, TheGrammarReadsTheFileBook) {
  agent::ToolTable tools;
  wiring::Registry r(tools);
  contacts::wire(r);
  EXPECT_EQ(agent::contacts()->resolve("gas"), "gas");
  contacts::learn("gas", "Gasket Shop");
  auto book = agent::contacts();
  EXPECT_EQ(book->resolve("gas"), "Gasket Shop");
  EXPECT_TRUE(book->is_known("Gasket Shop"));
  EXPECT_EQ(book->norm("Bhai Jaan"), "bai jan");
  EXPECT_EQ(book->book().size(), 2u);
  settings({{"kin", {{"papa", "Gasket Shop"}}}});
  EXPECT_EQ(book->kin(" Papa "), "Gasket Shop");
  EXPECT_EQ(agent::_known_contact("papa"), "Gasket Shop");
}

}  // namespace
