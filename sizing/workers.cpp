// Threads that size side by side for one caller.
#include "sizing/workers.hpp"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

namespace sizing {

unsigned cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int n = CPU_COUNT(&set);
    return n > 0 ? static_cast<unsigned>(n) : 1;
}

Workers::Workers(unsigned threads) {
    if (threads == 0) return;
    // The threads start with the caller's mask; the caller's own is given back at once. The
    // signals of a fault in the thread itself stay open.
    sigset_t all, old;
    sigfillset(&all);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT}) sigdelset(&all, sig);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    try {
        for (unsigned t = 0; t < threads; ++t) threads_.emplace_back([this] { work(); });
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        end();
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

Workers::~Workers() {
    end();
}

void Workers::end() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    more_.notify_all();
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
}

std::uint64_t Workers::hand(Job job) {
    if (threads_.empty()) {
        std::exception_ptr error;
        try {
            job();
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        ended_.push_back(true);
        errors_.push_back(error);
        return handed_++;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(job));
    ended_.push_back(false);
    errors_.push_back(nullptr);
    more_.notify_one();
    return handed_++;
}

void Workers::wait(std::uint64_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (n < first_ || n >= handed_) return;
    done_.wait(lock, [&] { return ended_[n - first_]; });
    const std::exception_ptr error = errors_[n - first_];
    // What is known of the jobs up to this one is needed no more.
    while (first_ <= n && !ended_.empty() && ended_.front()) {
        ended_.pop_front();
        errors_.pop_front();
        ++first_;
    }
    lock.unlock();
    if (error) std::rethrow_exception(error);
}

bool Workers::ended(std::uint64_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    return n < first_ || n >= handed_ || ended_[n - first_];
}

void Workers::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        more_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopped, and every job taken
        Job job = std::move(queue_.front());
        queue_.pop_front();
        const std::uint64_t n = taken_++;
        lock.unlock();
        std::exception_ptr error;
        try {
            job();
        } catch (...) {
            error = std::current_exception();
        }
        job = nullptr;
        lock.lock();
        ended_[n - first_] = true;
        errors_[n - first_] = error;
        done_.notify_all();
    }
}

}  // namespace sizing
