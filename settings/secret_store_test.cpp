#include "settings/secret_store.h"
#include "base/json_io.h"
#include "base/testing/temp_dir.h"
#include "platform/fake/protect_fake.h"
#include "platform/protect.h"

#include <gtest/gtest.h>
#include <fstream>

using base::testing::TempDir;
namespace fs = std::filesystem;

namespace {
void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

class SecretStore : public testing::Test {
 protected:
  void SetUp() override { platform::set_data_protection(platform::make_file_key_protection((dir / "user.key").string())); }
  void TearDown() override { platform::set_data_protection(nullptr); }
  TempDir dir;
};
}  // namespace

TEST_F(SecretStore, RoundTripKeepsOrderAndUnicode) {
  auto p = dir / "deep" / "secrets.dat";
  json data = {{"z", "1"}, {"a", "नमस्ते"}};
  ASSERT_TRUE(secret_store::save(p, data));
  auto bytes = *json_io::read_bytes(p);
  EXPECT_EQ(bytes.substr(0, 4), "VTX1");
  EXPECT_EQ(bytes.find("नमस्ते"), std::string::npos);  // nothing readable in the file
  EXPECT_EQ(secret_store::load(p).dump(), data.dump());
  ASSERT_TRUE(secret_store::save(p, nullptr));
  EXPECT_EQ(secret_store::load(p), json::object());
  EXPECT_EQ((fs::status(dir / "user.key").permissions() & fs::perms::others_read), fs::perms::none);
}

TEST_F(SecretStore, UnusableFilesLoadEmpty) {
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"three bytes", "VTX"},
      {"plain json", "{\"a\": \"b\"}"},
      {"VTX0 list", "VTX0" + std::string("WzEsIDJd")},     // [1, 2]
      {"VTX0 bad base64", "VTX0" + std::string("e30")},
      {"VTX1 garbage", "VTX1" + std::string(40, 'x')},
  };
  for (const auto& [name, bytes] : cases) {
    put(dir / "s.dat", bytes);
    EXPECT_EQ(secret_store::load(dir / "s.dat"), json::object()) << name;
  }
  EXPECT_EQ(secret_store::load(dir / "missing.dat"), json::object());
  EXPECT_EQ(secret_store::load(dir.path()), json::object());
}

TEST_F(SecretStore, Base64FormIsReadAndRewrittenProtected) {
  put(dir / "s.dat", "VTX0eyJhIjog\r\nImIifQ==");  // {"a": "b"} with a line break inside
  EXPECT_EQ(secret_store::load(dir / "s.dat"), json({{"a", "b"}}));
  ASSERT_TRUE(secret_store::save(dir / "s.dat", secret_store::load(dir / "s.dat")));
  EXPECT_EQ(json_io::read_bytes(dir / "s.dat")->substr(0, 4), "VTX1");
  EXPECT_EQ(secret_store::load(dir / "s.dat"), json({{"a", "b"}}));
}

TEST_F(SecretStore, AnotherUsersKeyOrATamperedFileReadsEmpty) {
  auto p = dir / "s.dat";
  ASSERT_TRUE(secret_store::save(p, {{"k", "v"}}));
  std::string good = *json_io::read_bytes(p);
  std::string tampered = good;
  tampered[tampered.size() - 20] ^= 1;
  put(p, tampered);
  EXPECT_EQ(secret_store::load(p), json::object());
  EXPECT_TRUE(secret_store::unreadable(p));
  put(p, good);
  platform::set_data_protection(platform::make_file_key_protection((dir / "other.key").string()));
  EXPECT_EQ(secret_store::load(p), json::object());
}

TEST_F(SecretStore, FailedProtectionWritesNothing) {
  auto fake = std::make_shared<platform::FakeProtection>();
  platform::set_data_protection(fake);
  auto p = dir / "new" / "s.dat";
  fake->fail = true;
  EXPECT_FALSE(secret_store::save(p, {{"k", "v"}}));
  EXPECT_FALSE(fs::exists(dir / "new"));
}
