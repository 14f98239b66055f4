// Libraries opened on first use: a missing one says why and leaves nothing half-open, and a
// present one hands out its functions and those of the libraries it pulled in.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/shared_library.h"

namespace pt::detail {
namespace {

TEST(SharedLibraryTest, AMissingLibrarySaysWhyAndFindsNothing) {
  SharedLibrary lib;
  std::string why;
  EXPECT_FALSE(lib.Open({"libpastel-town-no-such-library.so.9", "libno-such-either.so"}, why));
  EXPECT_FALSE(lib.isOpen());
  EXPECT_NE(why.find("libpastel-town-no-such-library.so.9"), std::string::npos) << why;
  EXPECT_NE(why.find("libno-such-either.so"), std::string::npos) << why;
  EXPECT_EQ(lib.Find("cos"), nullptr);
  double (*fn)(double) = nullptr;
  EXPECT_FALSE(lib.Bind(fn, "cos"));
}

TEST(SharedLibraryTest, TheFirstNameThatOpensIsKeptAndItsFunctionsWork) {
  SharedLibrary lib;
  std::string why;
  ASSERT_TRUE(lib.Open({"libpastel-town-no-such-library.so.9", "libm.so.6"}, why)) << why;
  EXPECT_EQ(lib.name(), "libm.so.6");
  double (*cosine)(double) = nullptr;
  ASSERT_TRUE(lib.Bind(cosine, "cos"));
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  int (*missing)() = nullptr;
  EXPECT_FALSE(lib.Bind(missing, "pastel_town_no_such_function"));
  EXPECT_EQ(missing, nullptr);
}

}  // namespace
}  // namespace pt::detail
