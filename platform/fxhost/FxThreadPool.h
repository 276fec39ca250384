#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

// A few worker threads that run batches of jobs; run() returns when its whole batch is done.
class FxThreadPool
{
public:
    explicit FxThreadPool(int threads);
    ~FxThreadPool();
    FxThreadPool(const FxThreadPool&) = delete;
    FxThreadPool& operator=(const FxThreadPool&) = delete;

    int size() const { return int(m_workers.size()); }
    void run(const std::vector<std::function<void()>>& jobs);

private:
    void work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::queue<std::function<void()>> m_queue;
    std::vector<std::thread> m_workers;
    bool m_stop = false;
};
