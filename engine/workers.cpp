// Worker tasks on real threads.
#include <algorithm>
#include <future>
#include <thread>

#include "engine/worker_task.h"

namespace stilts {

namespace {
constexpr double kTimeEpsilon = 1e-6;  // the frame loop's tolerance on due times

// A worker starts at once but is held at a gate until the frame that reaches its due time,
// which opens the gate and waits for it: the work runs on its own thread, at a deterministic
// moment.
struct GatedThread {
  std::promise<void> gate;
  std::thread thread;
};
}  // namespace

void World::RunOnWorker(float dueAfter, std::function<void()> work) {
  auto runner = std::make_shared<GatedThread>();
  runner->thread =
      std::thread([gate = runner->gate.get_future(), work = std::move(work)]() mutable {
        gate.wait();
        work();
      });
  auto task = std::make_unique<WorkerTask>();
  task->due = time_.time + dueAfter;
  task->runner = std::move(runner);
  workers_.push_back(std::move(task));
}

void World::JoinDueWorkers(bool all) {
  for (auto& w : workers_)
    if (all || w->due <= time_.time + kTimeEpsilon) {
      auto* runner = static_cast<GatedThread*>(w->runner.get());
      runner->gate.set_value();
      runner->thread.join();
      w.reset();
    }
  std::erase_if(workers_, [](const auto& w) { return !w; });
}

}  // namespace stilts
