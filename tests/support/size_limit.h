// SPDX-License-Identifier: MIT
// A file-size limit on this process: writes past it fail with EFBIG, as
// writes to a full disk fail with ENOSPC, and unlike permissions it stops
// the superuser too. SIGXFSZ, which would end the process, is ignored while
// it holds. Windows has no such limit (nor SIGXFSZ): the full-disk tests
// that use it are compiled only on POSIX.
#pragma once

#ifndef _WIN32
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
#endif
