#include "counts/task_gang.h"

#include <exception>
#include <new>
#include <system_error>

namespace velgor {

TaskGang::TaskGang(unsigned helpers) {
    for (unsigned i = 1; i <= helpers; ++i) {
        try {
            threads_.emplace_back([this, i] { Serve(i); });
        } catch (const std::system_error&) {
            break;  // the threads started so far do the work
        }
    }
    leftOver_.reserve(threads_.size());  // at most one a helper: no allocation there
}

TaskGang::~TaskGang() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void TaskGang::Take(unsigned thread, const Task& task, const std::function<void()>* afterOwn) {
    for (std::size_t i = next_++; i < count_ && !failed_; i = next_++) {
        try {
            task(i, thread);
            if (afterOwn != nullptr && *afterOwn) {
                (*afterOwn)();
            }
        } catch (const std::bad_alloc&) {
            if (thread == 0) {
                Fail();
            } else {
                // A helper short of memory leaves this task to the caller
                // and the rest of the batch to the others.
                const std::lock_guard lock(mutex_);
                leftOver_.push_back(i);
                return;
            }
        } catch (...) {
            Fail();
        }
    }
}

void TaskGang::Fail() {
    {
        const std::lock_guard lock(mutex_);
        if (!error_) {
            error_ = std::current_exception();
        }
    }
    failed_ = true;
}

void TaskGang::Serve(unsigned thread) {
    unsigned long seen = 0;
    std::unique_lock lock(mutex_);
    while (true) {
        // Only an open batch is joined: once the caller has found no task
        // left, a helper that wakes late would take the next batch's
        // indices for this batch's task.
        wake_.wait(lock, [&] { return ending_ || (open_ && batch_ != seen); });
        if (ending_) {
            return;
        }
        seen = batch_;
        ++busy_;
        const Task& task = *task_;
        lock.unlock();
        Take(thread, task, nullptr);
        lock.lock();
        if (--busy_ == 0) {
            done_.notify_all();
        }
    }
}

void TaskGang::Run(std::size_t count, const Task& task, const std::function<void()>& afterOwn) {
    {
        const std::lock_guard lock(mutex_);
        task_ = &task;
        count_ = count;
        next_ = 0;
        failed_ = false;
        error_ = nullptr;
        leftOver_.clear();
        ++batch_;
        open_ = true;
    }
    wake_.notify_all();
    Take(0, task, &afterOwn);
    std::unique_lock lock(mutex_);
    open_ = false;
    done_.wait(lock, [&] { return busy_ == 0; });
    if (error_) {
        std::rethrow_exception(error_);
    }
    lock.unlock();
    for (std::size_t i : leftOver_) {
        task(i, 0);
        if (afterOwn) {
            afterOwn();
        }
    }
}

}  // namespace velgor
