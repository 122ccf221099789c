#pragma once
// A full disk for tests: while a TFileSizeLimit lives, the file system refuses
// every byte this process writes past Limit. The signal that would end the
// process is ignored, so the write fails instead.

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>

class TFileSizeLimit {
public:
  explicit TFileSizeLimit(rlim_t Limit) {
    getrlimit(RLIMIT_FSIZE, &Old);
    rlimit limit = Old;
    limit.rlim_cur = Limit;
    setrlimit(RLIMIT_FSIZE, &limit);
    Previous = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &Old);
    std::signal(SIGXFSZ, Previous);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
  rlimit Old{};
  void (*Previous)(int) = nullptr;
};
#endif
