#include "headless/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace stilts {
namespace {

TEST(ParallelFor, RunsEveryJobOnceOnTheThreadsItWasGiven) {
  for (int threads : {1, 4, 64}) {
    std::vector<std::atomic<int>> runs(37);
    int used = ParallelFor(threads, 37, [&](int k) { ++runs[static_cast<size_t>(k)]; });
    EXPECT_EQ(used, std::min(threads, 37));
    for (auto& r : runs) EXPECT_EQ(r, 1);
  }
  EXPECT_EQ(ParallelFor(4, 0, [](int) { FAIL(); }), 1);
}

// A bad level file met by one worker must reach the caller as an error, not end the process.
TEST(ParallelFor, AJobsExceptionReachesTheCallerAndStopsTheRest) {
  std::atomic<int> started{0};
  // The other jobs are slow, so the rest of the list is still waiting when the first one throws.
  EXPECT_THROW(ParallelFor(4, 1000,
                           [&](int k) {
                             ++started;
                             if (k == 0) throw std::runtime_error("bad level");
                             std::this_thread::sleep_for(std::chrono::milliseconds(1));
                           }),
               std::runtime_error);
  EXPECT_LT(started, 1000);
}

}  // namespace
}  // namespace stilts
