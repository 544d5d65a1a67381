#include "figure/worker_pool.hpp"

#include <pthread.h>
#include <signal.h>

#include <system_error>

namespace ornavel::figure {

WorkerPool::WorkerPool(int workers) {
  // Threads inherit the mask of the thread that makes them.
  sigset_t all, kept;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &kept);
  try {
    threads_.reserve(static_cast<std::size_t>(workers > 0 ? workers : 0));
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
    // The threads made so far do the work.
  }
  pthread_sigmask(SIG_SETMASK, &kept, nullptr);
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkerPool::take_items(const void* task, Call call, std::size_t count) {
  for (std::size_t i = next_.fetch_add(1, std::memory_order_relaxed); i < count;
       i = next_.fetch_add(1, std::memory_order_relaxed)) {
    call(task, i);
  }
}

void WorkerPool::run_erased(std::size_t count, const void* task, Call call) {
  if (threads_.empty() || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) call(task, i);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    task_ = task;
    call_ = call;
    count_ = count;
    next_.store(0, std::memory_order_relaxed);
    ++job_;
  }
  wake_.notify_all();
  take_items(task, call, count);
  // Every item is taken: wait for the workers that took part to finish
  // theirs, not for those still waking (a busy machine may keep them from a
  // core for milliseconds), and end the job in the same hold of the lock, so
  // that a worker waking later finds nothing to do.
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return busy_ == 0; });
  count_ = 0;
}

void WorkerPool::work() {
  std::uint64_t seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return ending_ || job_ != seen; });
    if (ending_) return;
    seen = job_;
    if (count_ == 0) continue;  // woke after the job's end
    ++busy_;
    const void* task = task_;
    const Call call = call_;
    const std::size_t count = count_;
    lock.unlock();
    take_items(task, call, count);
    lock.lock();
    if (--busy_ == 0) done_.notify_one();
  }
}

}  // namespace ornavel::figure
