// Type-here texts, the device-mode tool and the device a command is aimed at.
#include <memory>

#include "core/language/grammar/grammar.h"
#include "core/skills/phone_apps/testing/env.h"

namespace phone_apps {
namespace {

using testing::Env;
using TextTests = Env;

TEST_F(TextTests, TypeHereText) {
  struct Case {
    const char* said;
    const char* typed;
  } cases[] = {{"yahan likho hello world", "hello world"},
               {"Yahan likho Hello World!", "Hello World"},
               {"search box mein type karo iphone 15", "iphone 15"},
               {"bhai is me likh do kya haal hai?", "kya haal hai"},
               {"box me lik abc", "abc"},
               {"ok okay bro type hello world", "hello world"},
               {"idhar likh do 1 2 3 4", "1234"},
               {"type X Y Z!!", "xyz"},
               {"type a bc", "a bc"},
               {"type karo", "karo"},
               {"type kar do", "do"},
               {"yahan pe likho", ""},
               {"please type hello", ""},
               {"typed hello", ""},
               {"type", ""}};
  for (const Case& c : cases) EXPECT_EQ(_type_here_text(std::string(c.said)), c.typed) << c.said;
}

class Mode : public Env {
 protected:
  void SetUp() override {
    Env::SetUp();
    reg = std::make_shared<agent::DevicesInMemory>();
    agent::set_devices(reg);
  }
  std::shared_ptr<agent::DevicesInMemory> reg;
};

TEST_F(Mode, SwitchOnlyLooksAtTheStartOfTheMode) {
  reg->set_phones(json::array({{{"id", "A1"}, {"kind", "phone"}, {"label", "Pixel 7"}}}));
  struct Case {
    const char* mode;
    const char* focus;
  } cases[] = {{"phone", "phone"}, {"Mobile", "phone"}, {"fone please", "phone"}, {"phone mode off", "phone"},
               {"pc", "pc"},       {"", "pc"},          {"off", "pc"}};
  for (const Case& c : cases) {
    agent::_current.set("tool_ran", false);
    (void)set_device_mode(std::string(c.mode));
    EXPECT_EQ(reg->focus(), c.focus) << c.mode;
    EXPECT_TRUE(agent::_current.get_bool("tool_ran")) << c.mode;
  }
}

TEST_F(Mode, OnePhoneIsSelectedTwoMeanAll) {
  reg->set_phones(json::array({{{"id", "A1"}, {"kind", "phone"}, {"label", "Pixel 7"}}}));
  EXPECT_EQ(set_device_mode("phone"), "Now working only on Pixel 7.");
  reg->select("phone", "");
  reg->select("pc", "");
  reg->set_phones(json::array({{{"id", "A1"}, {"kind", "phone"}, {"label", "Pixel 7"}},
                               {{"id", "B2"}, {"kind", "phone"}, {"label", "Galaxy"}}}));
  EXPECT_EQ(set_device_mode("phone"), "Now working on ALL phones.");
}

}  // namespace
}  // namespace phone_apps
