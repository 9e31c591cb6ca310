#include "headless/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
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
  EXPECT_THROW(ParallelFor(4, 10000,
                           [&](int k) {
                             ++started;
                             if (k == 3) throw std::runtime_error("bad level");
                           }),
               std::runtime_error);
  EXPECT_LT(started, 10000);
}

}  // namespace
}  // namespace stilts
