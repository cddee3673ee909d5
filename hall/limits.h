// What one client may ask of the hall: a token bucket per address for each kind of request.
#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace hall {

class TokenBuckets {
  public:
    // `burst` tokens at most, `per_second` added back each second.
    TokenBuckets(double burst, double per_second) : burst_(burst), rate_(per_second) {}
    // Takes a token for `address`; false (and the seconds until one is back) when none is left.
    bool take(const std::string& address, double& retry_after);
    bool take(const std::string& address, double& retry_after,
              std::chrono::steady_clock::time_point now);

  private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point at;
    };
    double burst_, rate_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

} // namespace hall
