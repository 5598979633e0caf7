/*
 * Table-driven check of ProxyForScheme: plain lists, both separators, scheme names in any case,
 * falling back to a plain entry, no match and empty or separator-only lists.
 */
#include "web/proxy_list.h"

#include <gtest/gtest.h>

namespace plimsar {

namespace {

TEST(ProxyListTest, PicksTheSchemesEntryElseTheFirstPlainOne) {
  struct Case {
    const char* list;
    bool secure;
    const char* proxy;
  };
  const Case cases[] = {
      {"proxy:8080", false, "proxy:8080"},
      {"proxy:8080", true, "proxy:8080"},
      {"http=p1:1 https=p2:2", false, "p1:1"},
      {"http=p1:1;https=p2:2", true, "p2:2"},
      {"HTTP=p1:1", false, "p1:1"},
      {"ftp=f:21 any:3 other:4", true, "any:3"},
      {"http=p1:1", true, ""},
      {"", false, ""},
      {";; ", false, ""},
  };
  for (const Case& c : cases) {
    // Puts the failing case's list into the failure output.
    SCOPED_TRACE(c.list);
    EXPECT_EQ(ProxyForScheme(c.list, c.secure), c.proxy);
  }
}

}  // namespace

}  // namespace plimsar
