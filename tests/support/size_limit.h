// SPDX-License-Identifier: MIT
// A file-size limit on this process: writes past it fail with EFBIG, as
// writes to a full disk fail with ENOSPC, and unlike permissions it stops
// the superuser too. SIGXFSZ, which would end the process, is ignored while
// it holds.
#pragma once

#include <sys/resource.h>

#include <csignal>

class SizeLimit {
  public:
    explicit SizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~SizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, SIG_DFL);
    }
    SizeLimit(const SizeLimit&) = delete;
    SizeLimit& operator=(const SizeLimit&) = delete;

  private:
    rlimit saved_{};
};
