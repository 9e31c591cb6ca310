// Worker tasks on real threads.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <thread>

#include "engine/world_state.h"

namespace stilts {

namespace {
constexpr double kTimeEpsilon = 1e-6;  // the frame loop's tolerance on due times

// Headless, a worker starts at once but is held at a gate until the frame that reaches its due
// time, which opens the gate and waits for it: the work runs on its own thread, at a
// deterministic moment. With real-time workers (a window) the work runs after its delay in wall
// time, beside the frames, and a frame joins only workers that have finished.
struct WorkerThread {
  std::promise<void> gate;
  std::thread thread;
  bool realTime = false;
  std::atomic<bool> finished{false};
  std::atomic<bool> cancelled{false};  // the world is going: skip work not yet started
  // What the work threw (out of memory, say): rethrown on the frame's thread when joined, since
  // an exception leaving a thread ends the process.
  std::exception_ptr failure;

  void Run(std::function<void()>& work) {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
  }
};
}  // namespace

void World::RunOnWorker(float dueAfter, std::function<void()> work) {
  auto runner = std::make_shared<WorkerThread>();
  runner->realTime = state_->realTimeWorkers;
  if (runner->realTime) {
    runner->thread = std::thread([t = runner.get(), dueAfter, work = std::move(work)]() mutable {
      auto until = std::chrono::steady_clock::now() + std::chrono::duration<float>(dueAfter);
      while (std::chrono::steady_clock::now() < until && !t->cancelled.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (!t->cancelled.load()) t->Run(work);
      t->finished.store(true, std::memory_order_release);
    });
  } else {
    runner->thread = std::thread(
        [t = runner.get(), gate = runner->gate.get_future(), work = std::move(work)]() mutable {
          gate.wait();
          t->Run(work);
        });
  }
  auto task = std::make_unique<State::WorkerTask>();
  task->due = state_->time.time + dueAfter;
  task->runner = std::move(runner);
  state_->workers.push_back(std::move(task));
}

void World::State::JoinDueWorkers(bool all) {
  std::exception_ptr failure;
  for (auto& w : workers) {
    auto* r = static_cast<WorkerThread*>(w->runner.get());
    if (r->realTime) {
      if (all) r->cancelled.store(true);
      if (!all && !r->finished.load(std::memory_order_acquire)) continue;
    } else if (all || w->due <= time.time + kTimeEpsilon) {
      r->gate.set_value();
    } else {
      continue;
    }
    r->thread.join();
    if (!failure) failure = r->failure;
    w.reset();
  }
  std::erase_if(workers, [](const auto& w) { return !w; });
  if (failure && !all) std::rethrow_exception(failure);
}

}  // namespace stilts
