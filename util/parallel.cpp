#include "util/parallel.h"

#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>

#include "util/platform.h"

namespace mivo {

namespace {

thread_local bool inWorker = false;

// Threads that wait for work between calls. Kept for good: they wait until
// the process ends.
class Pool {
public:
    void Run(size_t threads, const std::function<void(size_t)>& work) {
        std::unique_lock lock(m_);
        if (busy_ || inWorker) {
            lock.unlock();
            for (size_t t = 0; t < threads; ++t) work(t);
            return;
        }
        busy_ = true;
        AddWorkers(threads);
        job_ = &work;
        jobThreads_ = threads;
        pending_ = threads - 1;
        ++generation_;
        error_ = nullptr;
        lock.unlock();
        wake_.notify_all();
        std::exception_ptr mine;
        try {
            work(0);
        } catch (...) {
            mine = std::current_exception();
        }
        lock.lock();
        done_.wait(lock, [&] { return pending_ == 0; });
        job_ = nullptr;
        busy_ = false;
        if (!mine) mine = error_;
        lock.unlock();
        if (mine) std::rethrow_exception(mine);
    }

    // Starts the threads for calls on `threads` threads, from a thread of
    // its own: the caller goes on meanwhile.
    void Start(size_t threads) {
        {
            const std::lock_guard lock(m_);
            ++starting_;
        }
        std::thread([this, threads] {
            size_t start;
            {
                const std::lock_guard lock(m_);
                try {
                    AddWorkers(threads);
                } catch (...) {
                    // No more threads: the loops start them, or run here.
                }
                --starting_;
                start = generation_;
            }
            settled_.notify_all();
            // Then the main heap's next memory, until the first call: faulted
            // in beside a call it slows the call more than it gains.
            for (size_t from = 0; from < kMainWarm; from += kMainWarmStep) {
                {
                    const std::lock_guard lock(m_);
                    if (busy_ || generation_ != start) break;
                }
                WarmMainHeap(from, kMainWarmStep);
            }
        }).detach();
    }

    // Returns once every thread started is running and waiting for work.
    void Settle() {
        std::unique_lock lock(m_);
        settled_.wait(lock, [&] { return starting_ == 0 && ready_ == workers_.size(); });
    }

private:
    // With m_ held. A thread started now takes part from the next call on.
    void AddWorkers(size_t threads) {
        while (workers_.size() + 1 < threads) {
            const size_t id = workers_.size() + 1;
            workers_.emplace_back([this, id, seen = generation_] { Loop(id, seen); });
        }
    }

    void Loop(size_t id, size_t seen) {
        inWorker = true;
        // The allocator makes this thread's heap now, not in the first loop.
        std::free(std::malloc(1));
        size_t warmed = 0;
        std::unique_lock lock(m_);
        ++ready_;
        settled_.notify_all();
        for (;;) {
            // Fresh memory costs more than much of the work done in it: while
            // there is nothing to do, the first pages of this thread's heap
            // are touched, a little at a time, so that no call waits long.
            while (warmed < kWarm && generation_ == seen) {
                lock.unlock();
                WarmThreadHeap(kWarm, warmed, kWarmStep);
                warmed += kWarmStep;
                lock.lock();
            }
            wake_.wait(lock, [&] { return generation_ != seen; });
            seen = generation_;
            if (id >= jobThreads_) continue;
            const std::function<void(size_t)>* job = job_;
            lock.unlock();
            std::exception_ptr error;
            try {
                (*job)(id);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            if (error && !error_) error_ = error;
            if (--pending_ == 0) done_.notify_one();
        }
    }

    static constexpr size_t kWarm = size_t(1) << 20, kWarmStep = size_t(128) << 10;
    static constexpr size_t kMainWarm = size_t(8) << 20, kMainWarmStep = size_t(2) << 20;

    std::mutex m_;
    std::condition_variable wake_, done_, settled_;
    std::vector<std::thread> workers_;  // worker k - 1 runs work(k)
    const std::function<void(size_t)>* job_ = nullptr;
    size_t jobThreads_ = 0, pending_ = 0, generation_ = 0;
    bool busy_ = false;
    size_t starting_ = 0;       // StartThreads' threads yet to start their workers
    size_t ready_ = 0;          // workers running their loop
    std::exception_ptr error_;  // the first a worker's call threw in this call
};

Pool& ThePool() {
    static Pool* const pool = new Pool;  // never destroyed: its threads outlive main
    return *pool;
}

}  // namespace

void RunOnThreads(size_t threads, const std::function<void(size_t)>& work) {
    ThePool().Run(threads, work);
}

void StartThreads(size_t threads) { ThePool().Start(threads); }

void SettleThreads() { ThePool().Settle(); }

}  // namespace mivo
