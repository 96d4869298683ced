#pragma once

#include <pthread.h>

#include <cstddef>

namespace velgor::test {

// No thread can start while it lives, as under an address-space limit too
// small for another stack: the default stack it asks for is larger than
// any address space, so std::thread throws std::system_error.
class ThreadsRefused {
  public:
    ThreadsRefused() {
        pthread_attr_t current{};
        pthread_getattr_default_np(&current);
        pthread_attr_getstacksize(&current, &old_);
        pthread_attr_destroy(&current);
        SetDefaultStack(std::size_t{1} << 60);
    }
    ~ThreadsRefused() { SetDefaultStack(old_); }
    ThreadsRefused(const ThreadsRefused&) = delete;
    ThreadsRefused& operator=(const ThreadsRefused&) = delete;

  private:
    static void SetDefaultStack(std::size_t bytes) {
        pthread_attr_t attributes{};
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, bytes);
        pthread_setattr_default_np(&attributes);
        pthread_attr_destroy(&attributes);
    }
    std::size_t old_ = 0;
};

}  // namespace velgor::test
