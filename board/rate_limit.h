// SPDX-License-Identifier: MIT
// A token bucket per client address: `burst` requests at once, then one
// every `perSecond`th of a second. The clock is passed in, so a test steps it.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class RateLimit {
  public:
    RateLimit(double perSecond, double burst) : rate_(perSecond), burst_(burst) {}
    // True when the client may go on now (and a token is taken).
    bool Allow(const std::string& client, double nowSeconds);

  private:
    struct Bucket {
        double tokens = 0;
        double at = 0;
    };
    double rate_, burst_;
    std::mutex mutex_;
    std::map<std::string, Bucket> buckets_;
};
