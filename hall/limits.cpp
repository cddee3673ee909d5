#include "hall/limits.h"

#include <algorithm>

namespace hall {

bool TokenBuckets::take(const std::string& address, double& retry_after) {
    return take(address, retry_after, std::chrono::steady_clock::now());
}

bool TokenBuckets::take(const std::string& address, double& retry_after,
                        std::chrono::steady_clock::time_point now) {
    std::lock_guard lock(mutex_);
    // The addresses seen are forgotten once full again: the map holds only those that
    // asked lately, however many ask.
    if (buckets_.size() > 10000) {
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            double idle = std::chrono::duration<double>(now - it->second.at).count();
            it = it->second.tokens + idle * rate_ >= burst_ ? buckets_.erase(it) : std::next(it);
        }
    }
    auto [it, made] = buckets_.try_emplace(address, Bucket{burst_, now});
    Bucket& b = it->second;
    double idle = std::chrono::duration<double>(now - b.at).count();
    b.tokens = std::min(burst_, b.tokens + std::max(0.0, idle) * rate_);
    b.at = now;
    if (b.tokens >= 1) {
        b.tokens -= 1;
        return true;
    }
    retry_after = rate_ > 0 ? (1 - b.tokens) / rate_ : 3600;
    return false;
}

} // namespace hall
