// A password's memory: it holds what it is given up to its bound, refuses
// more whole, and is empty once cleared; wiping zeroes every byte.
#include "depak/engine/system/secret_text.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

namespace {

TEST(SecretTextTest, HoldsUpToItsBoundAndRefusesMoreWhole) {
  SecretText secret;
  EXPECT_TRUE(secret.empty());
  EXPECT_STREQ("", secret.c_str());
  ASSERT_TRUE(secret.Set("pass\0word", 9));
  EXPECT_EQ(9u, secret.size());
  EXPECT_EQ(0, memcmp("pass\0word", secret.c_str(), 10));
  std::string longest(SecretText::kMost, 'k');
  ASSERT_TRUE(secret.Set(longest.data(), longest.size()));
  EXPECT_EQ(longest, secret.c_str());
  std::string tooLong = longest + "k";
  EXPECT_FALSE(secret.Set(tooLong.data(), tooLong.size()));
  EXPECT_TRUE(secret.empty()) << "a refused password leaves the old one held";
  ASSERT_TRUE(secret.Set("again", 5));
  secret.Clear();
  EXPECT_TRUE(secret.empty());
  EXPECT_STREQ("", secret.c_str());
}

TEST(SecretTextTest, SecretMemoryIsWritableAndWipingZeroesIt) {
  const size_t size = 5000;
  unsigned char *memory = static_cast<unsigned char *>(AllocateSecretMemory(size));
  ASSERT_NE(nullptr, memory);
  memset(memory, 0xa5, size);
  WipeMemory(memory, size);
  for (size_t i = 0; i < size; ++i) ASSERT_EQ(0, memory[i]) << i;
  FreeSecretMemory(memory, size);
}

}  // namespace
