#include "core/speech/persona.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "settings/paths.h"
#include "base/json_io.h"

namespace fs = std::filesystem;

TEST(Persona, StoredModeAndItsDefaults) {
  fs::remove(paths::memory("persona.json"));
  EXPECT_EQ(persona::mode(), "assistant");
  EXPECT_TRUE(persona::set_mode("  GirlFriend "));
  EXPECT_EQ(persona::mode(), "girlfriend");
  EXPECT_EQ(json_io::read_object(paths::memory("persona.json")), json_io::json({{"mode", "girlfriend"}}));
  EXPECT_FALSE(persona::set_mode("friend"));
  EXPECT_FALSE(persona::set_mode(""));
  EXPECT_EQ(persona::mode(), "girlfriend");
  std::ofstream(paths::memory("persona.json")) << R"({"mode": "pirate"})";
  EXPECT_EQ(persona::mode(), "assistant");
  EXPECT_EQ(persona::confirm("girlfriend"),
            "Ohho, ab maza aayega! Playful mode on, jaan -- bolo, kya karun aapke liye?");
  EXPECT_EQ(persona::confirm("assistant"), "Okay, back to my professional self, sir.");
}
