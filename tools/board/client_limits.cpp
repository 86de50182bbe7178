#include "tools/board/client_limits.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <vector>

namespace veltora::board {

namespace {

// An IPv4 or IPv6 address in its usual text, written back the one way inet_ntop writes it.
std::optional<std::string> NormalAddress(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  if (text.empty() || text.size() > 45) {
    return std::nullopt;
  }
  const std::string copy(text);
  std::array<unsigned char, 16> binary{};
  std::array<char, 64> out{};
  for (const int family : {AF_INET, AF_INET6}) {
    if (inet_pton(family, copy.c_str(), binary.data()) == 1 &&
        inet_ntop(family, binary.data(), out.data(), out.size()) != nullptr) {
      return std::string(out.data());
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ClientAddress(const std::string& peer, std::string_view forwardedFor,
                                         const std::set<std::string>& trustedProxies) {
  if (!trustedProxies.contains(peer) || forwardedFor.empty()) {
    return peer;
  }
  // Right to left: each proxy appends the address it saw, so the first one that is not a
  // trusted proxy is the client; what lies to its left the client wrote itself.
  std::vector<std::string_view> hops;
  for (std::size_t from = 0; from <= forwardedFor.size();) {
    const std::size_t comma = std::min(forwardedFor.find(',', from), forwardedFor.size());
    hops.push_back(forwardedFor.substr(from, comma - from));
    from = comma + 1;
  }
  for (auto hop = hops.rbegin(); hop != hops.rend(); ++hop) {
    std::optional<std::string> address = NormalAddress(*hop);
    if (!address) {
      return std::nullopt;
    }
    if (!trustedProxies.contains(*address)) {
      return address;
    }
  }
  return peer;
}

RateLimiter::RateLimiter(double perMinute, std::size_t maxClients)
    : perMinute_(perMinute), maxClients_(maxClients) {}

bool RateLimiter::Allow(const std::string& address, Clock::time_point now) {
  if (perMinute_ <= 0) {
    return true;
  }
  const std::lock_guard lock(mutex_);
  auto found = buckets_.find(address);
  if (found == buckets_.end()) {
    if (buckets_.size() >= maxClients_) {
      Forget(now);
    }
    found = buckets_.emplace(address, Bucket{perMinute_, now}).first;
  }
  Bucket& bucket = found->second;
  const double minutes = std::chrono::duration<double>(now - bucket.last).count() / 60.0;
  bucket.tokens = std::min(perMinute_, bucket.tokens + minutes * perMinute_);
  bucket.last = now;
  if (bucket.tokens < 1.0) {
    return false;
  }
  bucket.tokens -= 1.0;
  return true;
}

void RateLimiter::Forget(Clock::time_point now) {
  // First the buckets that have filled up again (as good as new), then, if that freed too
  // little, the half that waited longest.
  std::erase_if(buckets_, [&](const auto& entry) {
    const double minutes = std::chrono::duration<double>(now - entry.second.last).count() / 60.0;
    return entry.second.tokens + minutes * perMinute_ >= perMinute_;
  });
  if (buckets_.size() >= maxClients_) {
    std::vector<Clock::time_point> times;
    for (const auto& entry : buckets_) {
      times.push_back(entry.second.last);
    }
    std::nth_element(times.begin(), times.begin() + static_cast<long>(times.size() / 2),
                     times.end());
    const Clock::time_point median = times[times.size() / 2];
    std::erase_if(buckets_, [&](const auto& entry) { return entry.second.last <= median; });
  }
}

}  // namespace veltora::board
