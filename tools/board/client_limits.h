// Who a request comes from, and how often each may ask.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace veltora::board {

// The client's address: the peer itself, unless the peer is one of the proxies the settings
// name; then the nearest address in X-Forwarded-For that is not such a proxy. Nothing when a
// trusted proxy's header is malformed.
std::optional<std::string> ClientAddress(const std::string& peer, std::string_view forwardedFor,
                                         const std::set<std::string>& trustedProxies);

// A token bucket per address: `perMinute` requests a minute, up to `perMinute` at once (0: no
// limit). It remembers at most `maxClients` addresses, forgetting the idle ones first.
class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  RateLimiter(double perMinute, std::size_t maxClients = 100'000);
  // Whether the request may go on; takes one token.
  bool Allow(const std::string& address, Clock::time_point now = Clock::now());

 private:
  struct Bucket {
    double tokens;
    Clock::time_point last;
  };
  void Forget(Clock::time_point now);

  double perMinute_;
  std::size_t maxClients_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace veltora::board
