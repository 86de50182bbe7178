// Who a request is from, and the rate each address is held to.
#include "tools/board/client_limits.h"

#include <gtest/gtest.h>

#include <string>

namespace veltora::board {
namespace {

TEST(ClientAddressTest, BelievesForwardedForOnlyFromTrustedProxies) {
  const std::set<std::string> proxies = {"127.0.0.1", "10.0.0.2"};
  struct Case {
    std::string peer;
    std::string forwarded;
    std::optional<std::string> client;
  };
  const Case cases[] = {
      {"192.0.2.7", "203.0.113.9", "192.0.2.7"},  // not a proxy: its header is its own word
      {"127.0.0.1", "", "127.0.0.1"},
      {"127.0.0.1", "203.0.113.9", "203.0.113.9"},
      {"127.0.0.1", " 203.0.113.9 ", "203.0.113.9"},
      // The client may write anything to the left; the proxies' own entries are skipped.
      {"127.0.0.1", "198.51.100.1, 203.0.113.9", "203.0.113.9"},
      {"127.0.0.1", "203.0.113.9, 10.0.0.2", "203.0.113.9"},
      {"127.0.0.1", "2001:DB8::1", "2001:db8::1"},
      {"127.0.0.1", "10.0.0.2", "127.0.0.1"},
      {"127.0.0.1", "not-an-address", std::nullopt},
      {"127.0.0.1", "203.0.113.9, ", std::nullopt},
      {"127.0.0.1", "203.0.113.9:443", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClientAddress(c.peer, c.forwarded, proxies), c.client)
        << c.peer << " " << c.forwarded;
  }
}

TEST(RateLimiterTest, EachAddressHasItsOwnBucketThatRefills) {
  RateLimiter limiter(60);  // one a second, 60 at once
  const auto start = RateLimiter::Clock::now();
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(limiter.Allow("192.0.2.1", start)) << i;
  }
  EXPECT_FALSE(limiter.Allow("192.0.2.1", start));
  EXPECT_TRUE(limiter.Allow("192.0.2.2", start));
  EXPECT_FALSE(limiter.Allow("192.0.2.1", start + std::chrono::milliseconds(500)));
  EXPECT_TRUE(limiter.Allow("192.0.2.1", start + std::chrono::milliseconds(1500)));
  EXPECT_FALSE(limiter.Allow("192.0.2.1", start + std::chrono::milliseconds(1600)));
}

}  // namespace
}  // namespace veltora::board
