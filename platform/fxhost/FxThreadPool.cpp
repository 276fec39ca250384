#include "FxThreadPool.h"

#include <memory>

FxThreadPool::FxThreadPool(int threads)
{
    for (int i = 0; i < threads; ++i)
        m_workers.emplace_back([this] { work(); });
}

FxThreadPool::~FxThreadPool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (auto& t : m_workers)
        t.join();
}

void FxThreadPool::run(const std::vector<std::function<void()>>& jobs)
{
    struct Batch {
        std::mutex mutex;
        std::condition_variable done;
        size_t left;
    };
    auto batch = std::make_shared<Batch>();
    batch->left = jobs.size();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& job : jobs)
            m_queue.push([job, batch] {
                job();
                std::lock_guard<std::mutex> l(batch->mutex);
                if (--batch->left == 0)
                    batch->done.notify_all();
            });
    }
    m_wake.notify_all();
    std::unique_lock<std::mutex> lock(batch->mutex);
    batch->done.wait(lock, [&] { return batch->left == 0; });
}

void FxThreadPool::work()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            job = std::move(m_queue.front());
            m_queue.pop();
        }
        job();
    }
}
