// Thread base and parallel task pool.
#include "CParallelTask.h"
#include "QUtilThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// Counts how often the body runs. The destructor joins here because the body uses members of this
// class, which would be gone by the time the base destructor runs.
class CountingThread : public QUtilThread
{
public:
    ~CountingThread() override { ReleaseThread(); }
    void OnExecute() override
    {
        ++runs;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The flag is set after the sleep, so a release that did not wait would most likely still
        // find it false.
        finished = true;
    }
    std::atomic<int> runs {0};
    std::atomic<bool> finished {false};
};

} // namespace

TEST(QUtilThread, NeverStartedObjectIsDestroyedCleanly)
{
    // The destructor calls ReleaseThread() here without any start before it, so releasing must
    // cope with a thread that never existed.
    CountingThread t;
    EXPECT_FALSE(t.IsThreadStarted());
}

TEST(QUtilThread, RestartRunsTheBodyAgainAndReleaseWaitsForIt)
{
    CountingThread t;
    ASSERT_TRUE(t.StartThread());
    t.ReleaseThread(); // joins: the body has finished when this returns
    EXPECT_TRUE(t.finished);
    EXPECT_EQ(t.runs, 1);
    // Cleared so that the check below can only be met by the second run.
    t.finished = false;
    ASSERT_TRUE(t.StartThread());
    t.ReleaseThread();
    EXPECT_TRUE(t.finished);
    EXPECT_EQ(t.runs, 2);
}

namespace {

// Leaves the join to the base destructor; its body touches only state that
// outlives the object, so a destructor that did not wait would be seen.
class UnreleasedThread : public QUtilThread
{
public:
    // The test owns these flags and declares them before the thread object, so they can still be
    // read after that object is destroyed.
    struct Seen
    {
        std::atomic<bool> started {false};
        std::atomic<bool> finished {false};
    };
    explicit UnreleasedThread(Seen& seen) : m_seen(seen) {}
    void OnExecute() override
    {
        // The reference is taken once, before the sleep. After it the body no longer reads m_seen,
        // which may be gone because the derived part of the object is destroyed before the base
        // destructor waits.
        Seen& seen = m_seen;
        seen.started = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        seen.finished = true;
    }

private:
    Seen& m_seen;
};

} // namespace

TEST(QUtilThread, DestructionWaitsForARunningBody)
{
    UnreleasedThread::Seen seen;
    {
        UnreleasedThread t(seen);
        ASSERT_TRUE(t.StartThread());
        // Destruction has to meet a body that is really running, so the test waits for the started
        // flag first. The limit of 20 seconds keeps a thread that never starts from hanging the
        // test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!seen.started && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(seen.started);
    }
    EXPECT_TRUE(seen.finished) << "the destructor returned while the body was still running";
}

namespace {

// Collects what the parts of one run report. The mutex guards both containers while the parts run;
// the tests read them without it after RunTask() has returned.
struct Job
{
    std::mutex m;
    std::vector<std::pair<int, int>> calls; // part, parts
    std::set<std::thread::id> threads;
};

// The task callback, called once per part with the Job as its untyped argument. It sleeps before
// taking the lock, so the parts can overlap instead of queueing behind one another.
void record(void* p, int part, int parts)
{
    Job* j = static_cast<Job*>(p);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::lock_guard<std::mutex> g(j->m);
    j->calls.push_back({part, parts});
    j->threads.insert(std::this_thread::get_id());
}

} // namespace

TEST(CParallelTask, CapsAtFourPartsAndTheCallerRunsTheLast)
{
    // Six threads are asked for and four are given, so the parts are numbered against 4 and not 6.
    CParallelTask pool(6, 0);
    EXPECT_EQ(pool.GetThreadCount(), 4);
    Job job;
    std::vector<std::pair<int, int>> expected = {{0, 4}, {1, 4}, {2, 4}, {3, 4}};
    ASSERT_TRUE(pool.RunTask(&record, &job));
    // The parts finish in no fixed order, so the calls are sorted before they are compared.
    std::sort(job.calls.begin(), job.calls.end());
    EXPECT_EQ(job.calls, expected);
    // Four different ids mean that no thread ran two parts. The caller's id is among them, so only
    // three workers are needed.
    EXPECT_EQ(job.threads.size(), 4u);
    EXPECT_TRUE(job.threads.count(std::this_thread::get_id()));
}

TEST(CParallelTask, RecyclablePoolReusesItsThreads)
{
    CParallelTask pool(4, 0);
    pool.SetRecyclable(true);
    // Gathers the thread ids of all 50 runs. A pool that started new threads for each run would be
    // expected to push the count above four.
    std::set<std::thread::id> all;
    for (int run = 0; run < 50; ++run) {
        Job job;
        ASSERT_TRUE(pool.RunTask(&record, &job));
        // The Job lives on the stack for one round, so RunTask() must not return before all four
        // parts are done with it.
        ASSERT_EQ(job.calls.size(), 4u) << "run " << run;
        all.insert(job.threads.begin(), job.threads.end());
    }
    EXPECT_EQ(all.size(), 4u); // three workers and the caller, every time
    pool.Stop();
    Job after;
    // After Stop() a run is refused with false and the callback is not called at all, so the work
    // is not done on the caller instead.
    EXPECT_FALSE(pool.RunTask(&record, &after));
    EXPECT_TRUE(after.calls.empty());
}

TEST(CParallelTask, PoolThatIsNotRecyclableRunsOnce)
{
    CParallelTask pool(4, 0);
    Job first, second;
    EXPECT_TRUE(pool.RunTask(&record, &first));
    EXPECT_EQ(first.calls.size(), 4u);
    EXPECT_FALSE(pool.RunTask(&record, &second));
    EXPECT_TRUE(second.calls.empty());
    // Destruction must not wait for workers that already ended.
}

TEST(CParallelTask, SingleThreadRunsOnTheCaller)
{
    // With one thread the only part is 0 of 1. Such a pool can run twice without
    // SetRecyclable(true), unlike the pool of four above.
    CParallelTask pool(1, 0);
    for (int i = 0; i < 2; ++i) {
        Job job;
        ASSERT_TRUE(pool.RunTask(&record, &job));
        ASSERT_EQ(job.calls.size(), 1u);
        EXPECT_EQ(job.calls[0], std::make_pair(0, 1));
    }
}

TEST(CPTEvent, WaitAndStickySignal)
{
    CPTEvent e;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(e.Wait(0));
    // Read as milliseconds, 20000 would be 20 seconds and break the limit of one second below, so
    // the unit of Wait() has to be much finer.
    EXPECT_FALSE(e.Wait(20000));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    e.Set();
    EXPECT_TRUE(e.Wait(0));
    EXPECT_TRUE(e.WaitInfinite());
    EXPECT_TRUE(e.WaitInfinite()); // stays signalled until Reset
    EXPECT_TRUE(e.Check());
    e.Reset();
    EXPECT_FALSE(e.Check());

    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        e.Set();
    });
    // The wait begins unsignalled and is ended by the other thread. The join must follow before
    // the std::thread is destroyed, since destroying a joinable one terminates the program.
    EXPECT_TRUE(e.Wait(5000000));
    setter.join();
}
