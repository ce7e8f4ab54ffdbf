// SPDX-License-Identifier: MIT
#include "board/rate_limit.h"

#include <algorithm>

bool RateLimit::Allow(const std::string& client, double nowSeconds) {
    std::lock_guard lock(mutex_);
    auto [it, fresh] = buckets_.try_emplace(client, Bucket{burst_, nowSeconds});
    Bucket& b = it->second;
    if (!fresh) b.tokens = std::min(burst_, b.tokens + (nowSeconds - b.at) * rate_);
    b.at = nowSeconds;
    // A full bucket is the same as none: forgotten, so a flood of addresses
    // cannot grow the map without end.
    if (buckets_.size() > 100000) {
        for (auto i = buckets_.begin(); i != buckets_.end();)
            i = i->second.tokens >= burst_ && i != it ? buckets_.erase(i) : std::next(i);
    }
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
}
