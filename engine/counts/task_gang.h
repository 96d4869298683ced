#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velgor {

// Threads that stay for a whole run and take the tasks of one batch after
// another, the calling thread among them: the counts of a large number are
// a few hundred independent spans, those of small ones many short rows.
// A thread that cannot be started leaves its share to the others.
class TaskGang {
  public:
    // Task(index, thread): thread 0 is the caller, 1.. the helpers.
    using Task = std::function<void(std::size_t index, unsigned thread)>;

    explicit TaskGang(unsigned helpers);
    TaskGang(const TaskGang&) = delete;
    TaskGang& operator=(const TaskGang&) = delete;
    ~TaskGang();

    // How many threads take tasks, the caller included.
    unsigned Threads() const { return static_cast<unsigned>(threads_.size()) + 1; }

    // Runs task(i) for every i < count and returns once all are done.
    // afterOwn runs on the calling thread after each task it did itself,
    // for progress. A helper's task that runs out of memory (bad_alloc) is
    // done again by the caller at the end, that helper taking no more tasks
    // of the batch; any other exception, or the caller's bad_alloc, is
    // thrown again here once the batch is over, the remaining tasks
    // skipped.
    void Run(std::size_t count, const Task& task, const std::function<void()>& afterOwn = {});

  private:
    void Serve(unsigned thread);
    void Take(unsigned thread, const Task& task, const std::function<void()>* afterOwn);
    void Fail();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<std::thread> threads_;
    const Task* task_ = nullptr;
    std::size_t count_ = 0;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> failed_{false};
    std::exception_ptr error_;
    std::vector<std::size_t> leftOver_;  // tasks a helper had no memory for
    unsigned busy_ = 0;
    unsigned long batch_ = 0;
    bool open_ = false;  // helpers may join the batch
    bool ending_ = false;
};

}  // namespace velgor
