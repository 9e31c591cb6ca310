/*
 * Shares job indices out through one atomic counter, so a thread that finishes early simply takes
 * the next one. The caller works too, then joins the rest before `failure` is read; the workers
 * use this function's locals by reference, so none may outlive it.
 */
#include "headless/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace stilts {

int ParallelFor(int threads, int count, const std::function<void(int)>& job) {
  std::atomic<int> next{0};
  std::mutex failureLock;
  std::exception_ptr failure;
  auto work = [&] {
    try {
      for (int k; (k = next.fetch_add(1)) < count;) job(k);
    } catch (...) {
      // Exhausts the counter: other threads finish the job in hand and find no more.
      next = count;
      std::lock_guard lock(failureLock);
      if (!failure) failure = std::current_exception();
    }
  };
  // A count of zero still gives 1, the caller, which then runs no job.
  threads = std::max(1, std::min(threads, count));
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error& e) {
      // The threads already running must be joined before anything unwinds past them.
      next = count;
      for (auto& running : pool) running.join();
      throw std::runtime_error("cannot start worker thread " + std::to_string(t + 1) + " of " +
                               std::to_string(threads) + " (" + e.code().message() +
                               "); pass a lower --threads");
    }
  }
  work();
  for (auto& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
  return threads;
}

}  // namespace stilts
