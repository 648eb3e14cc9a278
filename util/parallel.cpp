#include "util/parallel.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <utility>

#include "util/platform.h"

namespace mivo {

namespace {

thread_local bool inWorker = false;

// Threads that wait for work between calls. Kept for good: they wait until
// the process ends.
//
// A call wakes its threads as a tree: this thread wakes workers 1 to 3, and
// worker k, once awake, wakes 3k + 1 to 3k + 3. Waking a thread costs the
// waker some microseconds (more where the cores are virtual), and threads
// woken at once by one broadcast then queue for one lock: in a tree the
// wakes run side by side, each worker with a lock of its own. The last
// worker to finish wakes this thread.
class Pool {
public:
    void Run(size_t threads, const std::function<void(size_t)>& work) {
        std::unique_lock lock(m_);
        if (busy_ || inWorker || threads <= 1) {
            lock.unlock();
            for (size_t t = 0; t < threads; ++t) work(t);
            return;
        }
        busy_ = true;
        try {
            AddWorkers(threads);
        } catch (...) {
            // No more threads: those there are share the work.
        }
        const size_t helped = std::min(threads, workers_.size() + 1);
        job_ = &work;
        jobThreads_ = helped;
        const std::uint32_t call = ++generation_;
        lock.unlock();
        pending_.store(helped - 1, std::memory_order_relaxed);
        WakeChildren(0, helped, call);
        std::exception_ptr mine;
        try {
            work(0);
            for (size_t t = helped; t < threads; ++t) work(t);
        } catch (...) {
            mine = std::current_exception();
        }
        if (helped > 1) WaitForWorkers(call);
        for (size_t id = 1; id < helped; ++id) {
            if (!mine) mine = slots_[id].error;
            slots_[id].error = nullptr;
        }
        lock.lock();
        job_ = nullptr;
        busy_ = false;
        lock.unlock();
        if (mine) std::rethrow_exception(mine);
    }

    // Starts the threads for calls on `threads` threads, from a thread of
    // its own: the caller goes on meanwhile. Another faults in the main
    // heap's next memory meanwhile, until the first call (beside a call it
    // slows the call more than it gains); started by the caller, so that it
    // is under way while the caller fills the heap's first huge page.
    void Start(size_t threads) {
        std::uint32_t start;
        {
            const std::lock_guard lock(m_);
            start = generation_;
            stopWarming_ = false;
        }
        Launch([this, start] {
            for (size_t from = 0; from < kMainWarm; from += kMainWarmStep) {
                {
                    const std::lock_guard lock(m_);
                    if (busy_ || generation_ != start || stopWarming_) return;
                }
                WarmMainHeap(from, kMainWarmStep);
            }
        });
        Launch([this, threads] {
            const std::lock_guard lock(m_);
            try {
                AddWorkers(threads);
            } catch (...) {
                // No more threads: the loops start them, or run here.
            }
        });
    }

    // Returns once Start's threads have ended and every worker is running
    // and waiting for work. A process must not end while a thread of it
    // starts or ends: under wine it is then now and then killed, or hangs.
    void Settle() {
        std::vector<std::thread> helpers;
        {
            const std::lock_guard lock(m_);
            stopWarming_ = true;
            helpers.swap(helpers_);
        }
        for (std::thread& t : helpers) t.join();
        std::unique_lock lock(m_);
        settled_.wait(lock, [&] { return ready_ == workers_.size(); });
    }

private:
    static constexpr size_t kMostWorkers = 63, kFanOut = 3;

    // One of Start's threads, joined by Settle; one that cannot start is
    // not waited for.
    template <class F>
    void Launch(F&& body) {
        const std::lock_guard lock(m_);
        try {
            helpers_.emplace_back(std::forward<F>(body));
        } catch (...) {
        }
    }

    // A worker's own: the last call it was woken for (written with its lock
    // held, so that no wake is lost; read without it while warming), its
    // wake, and what its part threw.
    struct alignas(64) Slot {
        std::mutex m;
        std::condition_variable wake;
        std::atomic<std::uint32_t> call{0};
        std::exception_ptr error;
    };

    // With m_ held. A thread started now takes part from the next call on.
    void AddWorkers(size_t threads) {
        while (workers_.size() + 1 < threads && workers_.size() < kMostWorkers) {
            const size_t id = workers_.size() + 1;
            workers_.emplace_back([this, id] { Loop(id); });
        }
    }

    // Job and thread count were written before the call number: a worker
    // that reads its number reads them.
    void WakeChildren(size_t id, size_t threads, std::uint32_t call) {
        for (size_t child = kFanOut * id + 1; child <= kFanOut * id + kFanOut && child < threads;
             ++child) {
            Slot& c = slots_[child];
            {
                const std::lock_guard lock(c.m);
                c.call.store(call, std::memory_order_release);
            }
            c.wake.notify_one();
        }
    }

    // The workers' parts take about as long as each other (they share the
    // indexes out): the last ends soon after this thread's, so it looks a
    // while before it sleeps, and no wake is needed then.
    void WaitForWorkers(std::uint32_t call) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
        for (int k = 0; done_.load(std::memory_order_acquire) != call; ++k) {
#if defined(__x86_64__)
            __builtin_ia32_pause();
#endif
            if (k % 64 == 63 && std::chrono::steady_clock::now() > until) {
                std::unique_lock lock(doneM_);
                doneWake_.wait(lock, [&] { return done_.load(std::memory_order_acquire) == call; });
                return;
            }
        }
    }

    void Loop(size_t id) {
        inWorker = true;
        // The allocator makes this thread's heap now, not in the first loop.
        std::free(std::malloc(1));
        {
            const std::lock_guard lock(m_);
            ++ready_;
        }
        settled_.notify_all();
        Slot& me = slots_[id];
        std::uint32_t seen = 0;  // no call has woken this slot before its thread
        size_t warmed = 0;
        for (;;) {
            // Fresh memory costs more than much of the work done in it: while
            // there is nothing to do, the first pages of this thread's heap
            // are touched, a little at a time, so that no call waits long.
            while (warmed < kWarm && me.call.load(std::memory_order_relaxed) == seen) {
                WarmThreadHeap(kWarm, warmed, kWarmStep);
                warmed += kWarmStep;
            }
            {
                std::unique_lock lock(me.m);
                me.wake.wait(lock, [&] { return me.call.load(std::memory_order_relaxed) != seen; });
            }
            seen = me.call.load(std::memory_order_acquire);
            const size_t threads = jobThreads_;
            const std::function<void(size_t)>* job = job_;
            WakeChildren(id, threads, seen);
            try {
                (*job)(id);
            } catch (...) {
                me.error = std::current_exception();
            }
            if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                {
                    const std::lock_guard lock(doneM_);
                    done_.store(seen, std::memory_order_release);
                }
                doneWake_.notify_one();
            }
        }
    }

    static constexpr size_t kWarm = size_t(1) << 20, kWarmStep = size_t(128) << 10;
    static constexpr size_t kMainWarm = size_t(8) << 20, kMainWarmStep = size_t(2) << 20;

    std::mutex m_;  // the pool's state below, not the calls' own
    std::condition_variable settled_;
    std::vector<std::thread> workers_;  // worker k - 1 runs work(k)
    bool busy_ = false;
    std::uint32_t generation_ = 0;      // the last call's number
    std::vector<std::thread> helpers_;  // Start's threads, not joined yet
    bool stopWarming_ = false;          // Settle asks the warming to end
    size_t ready_ = 0;                  // workers running their loop

    // The call under way: written before its workers are woken.
    const std::function<void(size_t)>* job_ = nullptr;
    size_t jobThreads_ = 0;
    std::atomic<size_t> pending_{0};      // workers yet to finish their part
    std::atomic<std::uint32_t> done_{0};  // the last call whose workers all finished
    std::mutex doneM_;                    // held to write done_, so that no wake is lost
    std::condition_variable doneWake_;
    Slot slots_[kMostWorkers + 1];  // slot k for worker k; slot 0 unused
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
