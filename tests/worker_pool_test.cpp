// The painter's threads: every item of a job once, shared among the workers
// and the calling thread; workers that ignore every signal, joined by the
// pool's end, and a process that may end through exit() while they sleep.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "figure/worker_pool.hpp"
#include "support/process_threads.hpp"

namespace ornavel::figure {
namespace {

using ornavel::testing::threads_after_ends;
using ornavel::testing::threads_now;

TEST(WorkerPool, EveryItemOnceInEveryJob) {
  WorkerPool pool(3);
  ASSERT_EQ(pool.workers(), 3);
  for (std::size_t count : {0u, 1u, 2u, 7u, 1000u}) {
    for (int job = 0; job < 20; ++job) {
      std::vector<std::atomic<int>> calls(count);
      pool.run(count, [&](std::size_t i) { calls[i].fetch_add(1); });
      for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(calls[i].load(), 1) << "item " << i << " of " << count;
    }
  }
}

TEST(WorkerPool, WorkersShareAJobAndBlockEverySignal) {
  constexpr int kWorkers = 3;
  WorkerPool pool(kWorkers);
  // Each item waits for all the others: a job of workers + 1 items ends only
  // when every worker and the caller took one at the same time.
  std::barrier meet(kWorkers + 1);
  std::mutex mutex;
  std::set<std::thread::id> threads;
  int blocking_all = 0;
  const std::thread::id caller = std::this_thread::get_id();
  pool.run(kWorkers + 1, [&](std::size_t) {
    meet.arrive_and_wait();
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    std::lock_guard lock(mutex);
    threads.insert(std::this_thread::get_id());
    if (std::this_thread::get_id() != caller) {
      blocking_all += sigismember(&mask, SIGINT) && sigismember(&mask, SIGTERM) && sigismember(&mask, SIGHUP) &&
                      sigismember(&mask, SIGWINCH) && sigismember(&mask, SIGCHLD);
    }
  });
  EXPECT_EQ(threads.size(), kWorkers + 1u);
  EXPECT_TRUE(threads.count(caller));
  EXPECT_EQ(blocking_all, kWorkers);
  sigset_t mine;
  pthread_sigmask(SIG_BLOCK, nullptr, &mine);
  EXPECT_FALSE(sigismember(&mine, SIGINT)) << "making the workers changed the caller's signal mask";
}

TEST(WorkerPool, TheEndJoinsTheWorkers) {
  const int before = threads_now();
  {
    WorkerPool pool(4);
    pool.run(100, [](std::size_t) {});
    EXPECT_EQ(threads_now(), before + 4);
  }
  EXPECT_EQ(threads_after_ends(before), before);
  WorkerPool none(0);
  int calls = 0;
  none.run(5, [&](std::size_t) { ++calls; });
  EXPECT_EQ(calls, 5);
  EXPECT_EQ(threads_now(), before);
}

TEST(WorkerPoolDeathTest, TheProcessEndsThroughExitWhileWorkersSleep) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static WorkerPool* pool = new WorkerPool(4);  // never ended, as the program's painter at exit()
        pool->run(64, [](std::size_t) {});
        std::exit(7);
      },
      ::testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace ornavel::figure
