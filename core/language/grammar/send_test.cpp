#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/language/grammar/grammar.h"
#include "core/agent/testing/fakes.h"

namespace agent {
namespace {

using testing::FakeDevices;
using testing::FakePhone;
using testing::NeighbourGuard;

// Tarun, Meena, Tanvi, mummy and papa are saved; Nirav is known nowhere.
class SendParsing : public ::testing::Test {
 protected:
  void SetUp() override {
    set_contacts(std::make_shared<BookInMemory>(
        std::vector<std::string>{"Tarun", "Meena", "Tanvi", "mummy", "papa"}));
  }
  NeighbourGuard guard_;
};

struct PairCase {
  std::string in;
  const char* who;  // nullptr: no send command
  const char* msg;
};

TEST_F(SendParsing, ParseSendTable) {
  const std::string token30(30, 'q');
  const std::string token31(31, 'q');
  const PairCase cases[] = {
      {"Tarun ko message bhejo ki main late aaunga", "Tarun", "main late aaunga"},
      {"Tarun ko whatsapp karo meeting kal hai", "Tarun", "meeting kal hai"},
      {"Tarun ko bolo ki khana kha lo", "Tarun", "khana kha lo"},
      {"Tarun ko message kar de ki aa ja", "Tarun", "aa ja"},
      {"Tarun kho msg bhejo good night", "Tarun", "good night"},
      {"TARUN KO MESSAGE BHEJO KI HELLO", "TARUN", "HELLO"},
      {"Tarun ko message bhejo that I will call you tonight after the match", "Tarun",
       "I will call you tonight after the match"},
      {"Tarun ko message bhejo with love", "Tarun", "love"},
      {"Tarun ko message bhejo main   aa raha hoon", "Tarun", "main aa raha hoon"},
      {"Tarun ko message bhejo ki main aa raha hoon, bhej do.", "Tarun", "main aa raha hoon,"},
      {"Tarun ko message bhejo ki hello na", "Tarun", "hello"},
      {"Tarun ko message bhejo ki ok bhejo", "Tarun", "ok"},
      {"Tarun ko message karo ki kal milte hain aur Meena ko bolo hello", "Tarun",
       "kal milte hain aur Meena ko bolo hello"},
      {"Tarun ko bolo new phone liya", "Tarun", "new phone liya"},
      {"bhai ko message bhejo ki aaj party hai", "bhai", "aaj party hai"},
      {"message Tarun I am coming", "Tarun", "I am coming"},
      {"whatsapp to my mummy call me back", "mummy", "call me back"},
      {"text my papa reached home", "papa", "reached home"},
      {"message " + token30 + " hello", token30.c_str(), "hello"},
      {"Tarun ko main aa raha hoon bhej do", "Tarun", "main aa raha hoon"},
      {"Tarun ko happy birthday bolo", "Tarun", "happy birthday"},
      {"Tanvi ko kal milte hain message kar do please", "Tanvi", "kal milte hain"},
      {"Tarun aur Meena ko party at eight bhej do", "Tarun aur Meena", "party at eight"},
      {"Tarun ko message bhejo", nullptr, nullptr},
      {"Tarun ko message bhejo ki bhejo", nullptr, nullptr},
      {"Tarun ko do minute me aata hu", nullptr, nullptr},
      {"Tarun ko message bhejo ki kya aaya", nullptr, nullptr},
      {"Tarun ko message bhejo ki naya kya hai", nullptr, nullptr},
      {"Tarun ko message bhejo ki youtube kholo", nullptr, nullptr},
      {"message the group hello", nullptr, nullptr},
      {"mera ko message bhejo hi", nullptr, nullptr},
      {"x ko message bhejo good night", nullptr, nullptr},
      {"message " + token31 + " hello", nullptr, nullptr},
      {"Nirav ko hello bhej do", nullptr, nullptr},
      {"Tarun ko happy new year bhej do", nullptr, nullptr},
      {"", nullptr, nullptr},
  };
  for (const PairCase& c : cases) {
    auto got = _parse_send(c.in);
    if (!c.who) {
      EXPECT_FALSE(got) << "input: " << c.in << " gave " << got->first << " / " << got->second;
      continue;
    }
    ASSERT_TRUE(got) << "input: " << c.in;
    EXPECT_EQ(got->first, c.who) << "input: " << c.in;
    EXPECT_EQ(got->second, c.msg) << "input: " << c.in;
  }
}

// The Hindi-order shape is confirmed by the phone's own contacts only when the command is aimed
// at the phone, and the phone is asked only after the book and the split have failed.
TEST_F(SendParsing, HindiOrderFallsBackToThePhoneContacts) {
  FakePhone phone;
  phone.contacts = {"Nirav"};
  guard_.calling->phone_contact_matches = phone.fn();

  EXPECT_FALSE(_parse_send("Nirav ko hello bhej do"));  // aimed at the PC: phone not asked
  EXPECT_TRUE(phone.asked.empty());

  TARGET_DEV_FN = [] { return std::string("phone"); };
  auto got = _parse_send("Nirav ko hello bhej do");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->first, "Nirav");
  EXPECT_EQ(got->second, "hello");

  phone.asked.clear();
  EXPECT_TRUE(_parse_send("Tarun ko hello bhej do"));  // the book answers first
  EXPECT_TRUE(phone.asked.empty());

  phone.fail = true;  // an unreachable phone is just "not known"
  EXPECT_FALSE(_parse_send("Nirav ko hello bhej do"));
}

struct NameCase {
  const char* in;
  const char* out;  // nullptr: nothing
};

TEST_F(SendParsing, ParseSendNoArgsTable) {
  const NameCase cases[] = {
      {"Tarun ko message bhejo", "Tarun"},
      {"Tarun ko message bhejo.", "Tarun"},
      {"Tarun ko message karo na please", "Tarun"},
      {"Tarun kho msg kar do yaar", "Tarun"},
      {"bhai Tarun ko whatsapp karo", "Tarun"},
      {"mummy ko bolo", "mummy"},
      {"Tarun ko do", nullptr},
      {"Tarun ko kar do", nullptr},
      {"Tarun ko message bhejo hello", nullptr},
      {"naya wale ko message bhejo", nullptr},
      {"yaar ko message bhejo", nullptr},
      {"x ko message karo", nullptr},
      {"", nullptr},
  };
  for (const NameCase& c : cases) {
    auto got = _parse_send_noargs(c.in);
    if (c.out) {
      EXPECT_EQ(got, std::optional<std::string>(c.out)) << "input: " << c.in;
    } else {
      EXPECT_FALSE(got) << "input: " << c.in << " gave " << *got;
    }
  }
}

TEST_F(SendParsing, ParseOpenSendTable) {
  const NameCase cases[] = {
      {"isko message bhejo ki main aa raha hoon", "main aa raha hoon"},
      {"reply karo ok done", "ok done"},
      {"type hello", "hello"},
      {"send hello", "hello"},
      {"jawab do theek hai", "theek hai"},
      {"usko bolo ki kal aana", "kal aana"},
      {"message me likho good morning sir", "good morning sir"},
      {"send me the file please", "file please"},
      {"likho that I am busy", "I am busy"},
      {"whatsapp hello there", "hello there"},
      {"reply karo ok   done", "ok   done"},  // inner spaces stay as spoken
      {"whatsapp kholo", nullptr},
      {"send open karo", nullptr},
      {"whatsapp Tarun", nullptr},
      {"wa hello", nullptr},
      {"message karo", nullptr},
      {"text bhai", nullptr},
      {"reply karo naya kya aaya", nullptr},
      {"bhejo youtube kholo", nullptr},
      {"send", nullptr},
      {"", nullptr},
  };
  for (const NameCase& c : cases) {
    auto got = _parse_open_send(c.in);
    if (c.out) {
      EXPECT_EQ(got, std::optional<std::string>(c.out)) << "input: " << c.in;
    } else {
      EXPECT_FALSE(got) << "input: " << c.in << " gave " << *got;
    }
  }
}

TEST(GrammarSend, ReadRequest) {
  EXPECT_TRUE(_is_read_request("kya aaya"));
  EXPECT_TRUE(_is_read_request("naya kya hai"));
  EXPECT_TRUE(_is_read_request("inbox check karo na"));
  EXPECT_FALSE(_is_read_request("kya hua"));             // hua is in neither set
  EXPECT_FALSE(_is_read_request("karo na"));             // no read word at all
  EXPECT_FALSE(_is_read_request("kya naya aaya hai na"));  // five words
  EXPECT_FALSE(_is_read_request(""));
}

}  // namespace
}  // namespace agent
