// A worker task as the world keeps it. What runs it depends on the build (engine/workers.cpp:
// a thread held at a gate; engine/workers_web.cpp: the main thread at the due time).
#pragma once

#include <functional>
#include <memory>

#include "platform/engine.h"

namespace stilts {

struct World::WorkerTask {
  double due = 0;
  std::function<void()> work;    // run on the main thread by a single-threaded build
  std::shared_ptr<void> runner;  // the thread of a threaded build
};

}  // namespace stilts
