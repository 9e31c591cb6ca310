// Worker tasks in a single-threaded build (the browser without shared memory): each task runs
// on the main thread when the frame that reaches its due time joins it, which is the moment
// the threaded build's worker would have finished, so the game sees the same order of events.
#include <algorithm>

#include "engine/world_state.h"

namespace stilts {

namespace {
constexpr double kTimeEpsilon = 1e-6;  // the frame loop's tolerance on due times
}  // namespace

void World::RunOnWorker(float dueAfter, std::function<void()> work) {
  auto task = std::make_unique<State::WorkerTask>();
  task->due = state_->time.time + dueAfter;
  task->work = std::move(work);
  state_->workers.push_back(std::move(task));
}

void World::State::JoinDueWorkers(bool all) {
  // A task may queue another: take the due ones out first so the list is not walked while it
  // grows.
  std::vector<std::unique_ptr<WorkerTask>> due;
  for (auto& w : workers)
    if (all || w->due <= time.time + kTimeEpsilon) due.push_back(std::move(w));
  std::erase_if(workers, [](const auto& w) { return !w; });
  for (auto& w : due) w->work();
}

}  // namespace stilts
