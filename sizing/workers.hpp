#pragma once
// Threads that size tags side by side for one caller: the batch's rows and the Python module's
// tags, a chunk of them a job. Each job runs on whichever thread is free; the caller waits for the
// jobs by their numbers, in the order it handed them over, and so writes the results in order.
// The sizing is thread-safe as each thread keeps its own state (numeric's flags, the text
// converters, the vapour table).

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sizing {

// The cores this process may run on (its affinity mask), at least 1.
unsigned cores();

class Workers {
  public:
    // No thread: each job runs at once, on the caller's thread, when it is handed over. The
    // threads block every asynchronous signal, so that a termination signal reaches the caller
    // and cuts its waits short as it would without them.
    explicit Workers(unsigned threads);
    ~Workers();  // waits for the jobs handed over, then ends the threads
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    using Job = std::function<void()>;
    // Its number: 0 for the first, then one more each.
    std::uint64_t hand(Job job);
    // Until job n has run; an exception of job n is thrown here.
    void wait(std::uint64_t n);
    // Whether job n has run (then wait(n) does not wait).
    bool ended(std::uint64_t n);

  private:
    void work();
    void end();  // the jobs handed over run, then the threads end

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable more_, done_;
    std::deque<Job> queue_;
    std::uint64_t handed_ = 0;  // jobs handed over
    std::uint64_t taken_ = 0;   // of them taken by a thread
    // Whether each job from `first_` on has ended, and what it threw.
    std::deque<std::exception_ptr> errors_;
    std::deque<bool> ended_;
    std::uint64_t first_ = 0;
    bool stop_ = false;
};

}  // namespace sizing
