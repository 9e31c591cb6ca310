#pragma once

#include <functional>

namespace stilts {

// Runs job(k) for every k in [0, count) on up to `threads` threads, the caller's among them, and
// returns how many ran. The first exception any job throws stops the handing out of work and is
// rethrown here once every thread is joined: an exception leaving a std::thread ends the process.
int ParallelFor(int threads, int count, const std::function<void(int)>& job);

}  // namespace stilts
