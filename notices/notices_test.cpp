/*
 * Checks that IsWebAddress accepts only the http and https schemes in any letter case, even with
 * nothing after them. It rejects a leading space, other schemes and a single slash.
 */
#include "notices/update_check.h"

#include <gtest/gtest.h>

namespace plimsar {

namespace {

TEST(IsWebAddress, SchemesIgnoringCase) {
  struct Case {
    const char* address;
    bool web;
  };
  const Case cases[] = {{"http://a/b.zip", true},  {"HTTPS://a", true}, {"Http://", true},
                        {"", false},               {" http://a", false}, {"ftp://a", false},
                        {"tencent://message", false}, {"https:/a", false}};
  for (const Case& c : cases) EXPECT_EQ(IsWebAddress(c.address), c.web) << c.address;
}

}  // namespace

}  // namespace plimsar
