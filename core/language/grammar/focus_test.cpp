#include <gtest/gtest.h>

#include <optional>

#include "core/agent/frame.h"
#include "core/language/grammar/grammar.h"
#include "core/agent/testing/fakes.h"

namespace agent {
namespace {

using Opt = std::optional<std::string>;
using testing::FakeDevices;
using testing::NeighbourGuard;

TEST(GrammarFocus, FocusCommandTable) {
  const struct {
    const char* low;
    Opt kind;
  } cases[] = {
      {"phone mode on karo", "phone"},
      {"phone pe focus kar", "phone"},
      {"sirf phone pe kaam karo", "phone"},
      {"mobile mode onkaro", "phone"},
      {"phone moron", "phone"},
      {"phone mode chalu karo", "phone"},
      {"switch to pc", "pc"},
      {"laptop mode", "pc"},
      {"only pc", "pc"},
      {"windows mode", "pc"},
      // an off word flips the kind
      {"phone mode off kar do", "pc"},
      {"phone mode band karo", "pc"},
      {"phone mode disable", "pc"},
      {"phone mode hatao", "pc"},
      {"switch off phone", "pc"},
      {"pc mode off", "phone"},
      {"pc mode nikal do", "phone"},
      {"phone 2 mode", "phone"},
      {"vantorix phone mode", "phone"},
      {"phone pe youtube kholo", std::nullopt},
      {"phone aur pc mode", std::nullopt},
      {"mode", std::nullopt},
      {"phone", std::nullopt},
      {"phone mode karo na", std::nullopt},
      {"phone band karke pc pe shift karo", std::nullopt},
      {"phone mode \xe0\xa4\x9a\xe0\xa4\xbe\xe0\xa4\xb2\xe0\xa5\x82", std::nullopt},  // Devanagari left over
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(_focus_command(c.low), c.kind) << "input: " << c.low;
}

TEST(GrammarFocus, StripPhoneAtTable) {
  const struct {
    const char* low;
    Opt rest;
  } cases[] = {
      {"phone pe youtube kholo", "youtube kholo"},
      {"youtube kholo phone par", "youtube kholo"},
      {"open youtube on the phone", "open youtube"},
      {"mobile mein whatsapp kholo", "whatsapp kholo"},
      {"phone pe hi chalao", "chalao"},
      {"call on mobile", "call"},
      {"phone pe phonepe kholo", "phonepe kholo"},
      {"on phone", ""},
      {"phone karo", std::nullopt},
      {"phonepe kholo", std::nullopt},
      {"smartphone pe kholo", std::nullopt},
      {"on the phones", std::nullopt},
      {"youtube on the pc", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(_strip_phone_at(c.low), c.rest) << "input: " << c.low;
}

class Focus : public ::testing::Test {
 protected:
  void SetUp() override {
    reg_ = std::make_shared<FakeDevices>();
    reg_->set_pc_label("DESKTOP-42");
    set_devices(reg_);
  }
  NeighbourGuard guard_;
  std::shared_ptr<FakeDevices> reg_;
};

TEST_F(Focus, SwitchToTheOnlyPhoneChoosesIt) {
  reg_->phones({{"R58M", "Samsung Galaxy A52"}});
  EXPECT_EQ(_switch_focus("phone"), "Now working only on Samsung Galaxy A52.");
  EXPECT_EQ(reg_->focus(), "phone");
  EXPECT_EQ(reg_->target("phone"), json("R58M"));
}

TEST_F(Focus, SwitchWithoutOrWithSeveralPhonesTakesAll) {
  EXPECT_EQ(_switch_focus("phone"), "Now working on ALL phones.");
  EXPECT_EQ(reg_->focus(), "phone");
  reg_->phones({{"a1", "Pixel 7"}, {"b2", "Redmi Note"}});
  EXPECT_EQ(_switch_focus("phone"), "Now working on ALL phones.");
  EXPECT_EQ(reg_->target("phone"), json(""));
}

TEST_F(Focus, SwitchConfirmsAnEarlierChoice) {
  reg_->phones({{"a1", "Pixel 7"}, {"b2", "Redmi Note"}});
  reg_->select("phone", json::array({"a1", "b2"}));
  reg_->select("pc", "");
  int lists = reg_->list_calls;
  EXPECT_EQ(_switch_focus("phone"), "Now working on 2 phones: Pixel 7, Redmi Note.");
  EXPECT_EQ(reg_->list_calls, lists);  // a chosen target needs no device list
}

TEST_F(Focus, SwitchToPcNamesThisPc) {
  reg_->select("phone", "");
  EXPECT_EQ(_switch_focus("pc"), "Now working only on DESKTOP-42.");
  EXPECT_EQ(reg_->focus(), "pc");
}

TEST_F(Focus, SwitchGoesOnWhenTheDeviceListFails) {
  reg_->fail_list = true;
  EXPECT_EQ(_switch_focus("phone"), "Now working on ALL phones.");
  EXPECT_EQ(reg_->focus(), "phone");
}

TEST_F(Focus, PhoneFocused) {
  EXPECT_FALSE(_phone_focused(""));  // focus is the PC after a start
  reg_->select("phone", "");
  EXPECT_FALSE(_phone_focused(""));  // phone mode, but no phone anywhere
  reg_->phones({{"a1", "Pixel 7"}});
  EXPECT_TRUE(_phone_focused(""));
  EXPECT_TRUE(_phone_focused("youtube kholo"));
  EXPECT_FALSE(_phone_focused("youtube kholo laptop pe"));  // names the PC
  reg_->set_phones(json::array());
  reg_->select("phone", "a1");
  EXPECT_TRUE(_phone_focused(""));  // a chosen phone is enough
  reg_->fail_focus = true;
  EXPECT_FALSE(_phone_focused(""));
  reg_->fail_focus = false;
  reg_->select("phone", "");
  reg_->fail_rows = true;
  EXPECT_FALSE(_phone_focused(""));
}

// The stand-in target device honours a fresh answer to the which-device question.
TEST_F(Focus, TargetDevStandIn) {
  EXPECT_EQ(_target_dev(), "pc");
  _ask_dev.update(json{{"dev", "phone"}, {"at", now_seconds() - 5}});
  EXPECT_EQ(_target_dev(), "phone");
  _ask_dev.update(json{{"at", now_seconds() - 31}});
  EXPECT_EQ(_target_dev(), "pc");
  _ask_dev.reset();
  reg_->select("phone", "");
  EXPECT_EQ(_target_dev(), "pc");  // the focus alone, with no phone at hand, is not enough
  reg_->phones({{"S1", "Bench 1"}});
  EXPECT_EQ(_target_dev(), "phone");
}

}  // namespace
}  // namespace agent
