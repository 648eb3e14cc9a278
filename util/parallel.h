// Running a loop's iterations on several threads, for work whose iterations
// share nothing: each writes its own results by index, so the results are
// those of one plain loop, whatever the number of threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace mivo {

// The threads a loop runs on at most: `most`, or fewer where there are fewer cores.
inline size_t ParallelThreads(size_t most = 12) {
    // Asked once: the answer reads a system file each time.
    static const size_t cores = std::max<size_t>(1, std::thread::hardware_concurrency());
    return std::min(most, cores);
}

// Calls work(t) for every t below `threads`: t = 0 on this thread, the others
// on threads that are started once and then wait for the next call (starting
// threads for each loop costs more than many a loop; past 64 threads, or where
// no more can be started, the rest run here too). Returns when every call
// has, then throws again what one of them threw (this thread's first). A call
// made while another runs (from inside work) runs every t here.
void RunOnThreads(size_t threads, const std::function<void(size_t)>& work);

// The threads that ParallelFor's loops will use, started now from a thread
// of their own (starting them costs a while), so that the first loop finds
// them ready; until then another thread faults in the main heap's next few
// megabytes (WarmMainHeap).
void StartThreads(size_t threads = ParallelThreads());

// Returns once StartThreads' own threads have ended and every thread that
// it or a loop started is running and waiting for work. A process must not
// end while a thread of it is still starting or ending: under wine it is then
// now and then killed (exit code -9) after its work is done, or hangs.
void SettleThreads();

}  // namespace mivo

// Calls f(i) once for every i below n, on up to `most` threads (this one
// among them), and returns when every call has. Fewer than `least` indexes a
// thread run here on this one only: handing them out costs more. An exception
// from f is thrown again here, after the other threads have stopped.
template <class F>
void ParallelFor(size_t n, F&& f, size_t least = 64, size_t most = 12) {
    const size_t threads = std::min({mivo::ParallelThreads(most), std::max<size_t>(1, n / least)});
    if (threads <= 1) {
        for (size_t i = 0; i < n; ++i) f(i);
        return;
    }
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::exception_ptr> errors(threads);
    // Small runs of indexes in turn: neighbours share memory, and no thread
    // waits long for the slowest run; several runs for each thread.
    const size_t run = std::clamp<size_t>(n / (8 * threads), 1, 16);
    mivo::RunOnThreads(threads, [&](size_t t) {
        try {
            for (size_t i; !failed && (i = next.fetch_add(run)) < n;)
                for (size_t end = std::min(n, i + run); i < end; ++i) f(i);
        } catch (...) {
            errors[t] = std::current_exception();
            failed = true;
        }
    });
    for (const auto& e : errors)
        if (e) std::rethrow_exception(e);
}

// Calls f(run, begin, end) for the runs [begin, end) of `size` indexes that
// cover 0..n, side by side: for loops that keep some state for each run (a
// buffer, a list of what the run found).
template <class F>
void ParallelForRuns(size_t n, size_t size, F&& f) {
    ParallelFor((n + size - 1) / size,
                [&](size_t run) { f(run, run * size, std::min(n, (run + 1) * size)); }, 1);
}
