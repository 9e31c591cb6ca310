// The limits on every count and size in the data files and other outside input. A file that
// passes them loads in well under a second and a few megabytes; one that exceeds them is refused
// with the file and JSON path of the value, never cut short in silence.
#pragma once

#include <cstddef>

namespace stilts::limits {

// Any file read from outside: data files, finger scripts, meshes.
inline constexpr size_t kFileBytes = 4u << 20;  // 4 MiB; the largest shipped file is ~10 KiB
inline constexpr int kJsonDepth = 64;           // nesting of objects and arrays

// Levels (assets/levels/*.json).
inline constexpr size_t kTrackPieces = 500;   // "track" and "ramps" together, after tiling
inline constexpr size_t kObstacles = 500;     // "obstacles"
inline constexpr size_t kBoosters = 200;      // "boosters"
inline constexpr size_t kCoins = 2000;        // "coins", rows expanded
inline constexpr int kCoinRow = 100;          // "count" of one coin row
inline constexpr size_t kFinishPieces = 200;  // "finishSection" pieces (after tiling) and lines
inline constexpr float kCoordinate = 10000;   // any position, either sign
inline constexpr float kPieceSize = 10000;    // any box edge
inline constexpr float kFinishZMin = 100;     // a race shorter than this is no race
// The longest race must finish well within kRaceSeconds: racers without upgrades cover about
// 16 units a second, so 3000 takes some 190 s.
inline constexpr float kFinishZMax = 3000;

// Game time one race may take before the simulator, the career and a headless run call it
// broken (the race driver ends races that stall long before).
inline constexpr double kRaceSeconds = 300;
inline constexpr float kBotPaceMin = 0.5f;  // "botPace": the bots' drive, times this
inline constexpr float kBotPaceMax = 1.5f;

// Tuning (assets/tuning.json).
inline constexpr size_t kLevels = 100;         // "levels" and "alternativeLevels" each
inline constexpr float kStartMarkX = 50;       // start marks: |x| at most this
inline constexpr float kStartMarkYMin = 0.1f;  // above the track...
inline constexpr float kStartMarkYMax = 20;    // ...and not dropped from the sky
inline constexpr float kStartMarkZ = 20;       // |z| at most this: well behind any finish line

// Finger scripts (--input).
inline constexpr size_t kScriptEvents = 100000;
// Outside text quoted in an error line is cut to this many bytes.
inline constexpr size_t kEchoBytes = 60;

// The simulator: --races, --threads and the N of --shard I/N of `stilts sim`, and the size of
// a report `sim merge` reads.
inline constexpr long kSimRaces = 1000000;
inline constexpr int kSimThreads = 256;
inline constexpr int kSimShards = 10000;
inline constexpr size_t kSimReportBytes = 64u << 20;

// `stilts tune` and `stilts generate`: races per candidate and level (--races MOST) and on fresh
// seeds (--confirm), which a run holds in memory at once, and the --budget of a run.
inline constexpr int kTuneRaces = 10000;
inline constexpr long kTuneBudget = 100000000;

}  // namespace stilts::limits
