#include "base/base64.h"

#include <gtest/gtest.h>

TEST(Base64, RoundTripsEveryPaddingLengthAndRefusesWhatIsNotBase64) {
  for (std::string s : {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
                        std::string("\x00\xff\x10\x80", 4)}) {
    EXPECT_EQ(base64::decode(base64::encode(s)), s);
  }
  EXPECT_EQ(base64::encode("ab"), "YWI=");
  EXPECT_EQ(base64::decode("YWI"), std::nullopt);
  EXPECT_EQ(base64::decode("YW!="), std::nullopt);
}
