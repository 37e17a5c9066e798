#ifndef KETTLEWORKS_TESTS_THREADS_H
#define KETTLEWORKS_TESTS_THREADS_H

#include <atomic>
#include <thread>
#include <vector>

namespace testsupport {

// Runs body(t) for t = 0 .. count - 1, each on a thread of its own, all
// released together so that their work overlaps.
template <typename Body>
void onThreads(int count, Body body)
{
    std::atomic<int> waiting{count};
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t) {
        threads.emplace_back([&, t] {
            --waiting;
            while (waiting.load() > 0)
                std::this_thread::yield();
            body(t);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

}  // namespace testsupport

#endif
