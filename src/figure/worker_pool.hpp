#pragma once
// A few threads that share the stretches of a large frame with the thread
// that paints it. Idle workers sleep on a condition variable, so a waiting
// program never wakes; they start with every signal blocked, so that signals
// reach the program's own handling on its main thread. The destructor wakes
// and joins them; a process that ends through exit() while they are idle
// simply ends with them.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace ornavel::figure {

class WorkerPool {
 public:
  // Up to `workers` threads; fewer when the system refuses more.
  explicit WorkerPool(int workers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int workers() const { return static_cast<int>(threads_.size()); }

  // task(i) for every i in [0, count), on the workers and the calling thread,
  // each i once; returns when every call has returned, without waiting for
  // workers that had not woken yet. `task` must not throw.
  template <typename Task>
  void run(std::size_t count, const Task& task) {
    run_erased(count, &task, [](const void* t, std::size_t i) { (*static_cast<const Task*>(t))(i); });
  }

 private:
  using Call = void (*)(const void* task, std::size_t i);
  void run_erased(std::size_t count, const void* task, Call call);
  void work();
  // Takes items until none is left.
  void take_items(const void* task, Call call, std::size_t count);

  std::mutex mutex_;
  std::condition_variable wake_;  // a new job, or the end
  std::condition_variable done_;  // a worker left the job
  std::uint64_t job_ = 0;         // counts jobs; a worker looks at each one once
  bool ending_ = false;
  int busy_ = 0;  // workers inside the current job
  const void* task_ = nullptr;
  Call call_ = nullptr;
  std::size_t count_ = 0;  // the current job's items; 0 once it is over
  std::atomic<std::size_t> next_{0};
  std::vector<std::thread> threads_;
};

}  // namespace ornavel::figure
