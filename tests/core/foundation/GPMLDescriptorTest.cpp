/*
 * Checks that descriptors compare by name alone, that letter case matters in that comparison, and
 * that the setters and the stored size account for name, number and data.
 */
#include <gtest/gtest.h>

#include "foundation/GPMLDescriptor.h"

namespace {

TEST(GPMLDescriptorTest, IdentityIsTheName) {
  const GPMLDescriptor a(u"Tray1Size", 1, RWCString("\x01\x02", 2));
  const GPMLDescriptor sameName(u"Tray1Size", 9, RWCString("other"));
  const GPMLDescriptor otherName(u"tray1size", 1, RWCString("\x01\x02", 2));
  EXPECT_TRUE(a.IsSame(sameName)) << "number and data do not count";
  EXPECT_FALSE(a.IsSame(otherName));
  EXPECT_TRUE(otherName.IsLess(a) == 0 && a.IsLess(otherName) == 1) << "'T' < 't'";
  EXPECT_FALSE(a.IsLess(sameName));
  // Nine UTF-16 characters take 18 bytes and the data 2, on top of 16 fixed bytes.
  EXPECT_EQ(a.binaryStoreSize(), GObjectBase().binaryStoreSize() + 16 + 2 * 9 + 2);
}

TEST(GPMLDescriptorTest, SettersKeepNameAndNumberTogether) {
  GPMLDescriptor descriptor;
  EXPECT_EQ(descriptor.SetName(u"Duplexer", 4), RWWString(u"Duplexer"));
  EXPECT_EQ(descriptor.GetNumber(), 4);
  // The explicit length keeps the leading zero byte, which would otherwise end the string at once.
  descriptor.SetData(RWCString(std::string("\0bin", 4)));
  EXPECT_EQ(descriptor.GetData().length(), 4u);
}

}  // namespace
