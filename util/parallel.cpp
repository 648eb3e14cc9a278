#include "util/parallel.h"

#include <condition_variable>
#include <mutex>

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
        // A thread started now takes part from this call on.
        while (workers_.size() + 1 < threads) {
            const size_t id = workers_.size() + 1;
            workers_.emplace_back([this, id, seen = generation_] { Loop(id, seen); });
        }
        job_ = &work;
        jobThreads_ = threads;
        pending_ = threads - 1;
        ++generation_;
        lock.unlock();
        wake_.notify_all();
        work(0);
        lock.lock();
        done_.wait(lock, [&] { return pending_ == 0; });
        job_ = nullptr;
        busy_ = false;
    }

private:
    void Loop(size_t id, size_t seen) {
        inWorker = true;
        std::unique_lock lock(m_);
        for (;;) {
            wake_.wait(lock, [&] { return generation_ != seen; });
            seen = generation_;
            if (id >= jobThreads_) continue;
            const std::function<void(size_t)>* job = job_;
            lock.unlock();
            (*job)(id);
            lock.lock();
            if (--pending_ == 0) done_.notify_one();
        }
    }

    std::mutex m_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> workers_;  // worker k - 1 runs work(k)
    const std::function<void(size_t)>* job_ = nullptr;
    size_t jobThreads_ = 0, pending_ = 0, generation_ = 0;
    bool busy_ = false;
};

}  // namespace

void RunOnThreads(size_t threads, const std::function<void(size_t)>& work) {
    static Pool* const pool = new Pool;  // never destroyed: its threads outlive main
    pool->Run(threads, work);
}

}  // namespace mivo
