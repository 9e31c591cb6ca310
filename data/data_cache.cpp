#include "data/data_cache.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace stilts {

namespace {

// What stat says of a file through any links: enough to tell that it was written, replaced,
// moved, removed or created since. The change time is in it because no one can set it back.
struct Stamp {
  int error = 0;  // errno of a failed stat
  uint64_t device = 0, inode = 0, size = 0;
  uint32_t mode = 0;
  int64_t modified = 0, changed = 0;  // nanoseconds
  bool operator==(const Stamp&) const = default;
};

int64_t Nanoseconds(const timespec& t) {
  return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

Stamp StampOf(const std::string& path) {
  Stamp s;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    s.error = errno;
    return s;
  }
  s.device = static_cast<uint64_t>(st.st_dev);
  s.inode = static_cast<uint64_t>(st.st_ino);
  s.size = static_cast<uint64_t>(st.st_size);
  s.mode = static_cast<uint32_t>(st.st_mode);
  s.modified = Nanoseconds(st.st_mtim);
  s.changed = Nanoseconds(st.st_ctim);
  return s;
}

bool Settled(const Stamp& s) {
  if (s.error) return true;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now) - s.changed >=
         std::chrono::duration_cast<std::chrono::nanoseconds>(kDataSettleTime).count();
}

// The files one record was made from, each stamped before it was read or checked.
struct Sources {
  std::vector<std::pair<std::string, Stamp>> files;
  bool settled = true;

  bool Has(const std::string& path) const {
    return std::any_of(files.begin(), files.end(), [&](const auto& f) { return f.first == path; });
  }
  void Add(const std::string& path, const Stamp& stamp) {
    if (Has(path)) return;  // the first stamp is the one taken before anything was read
    files.emplace_back(path, stamp);
  }
  void Note(const std::string& path) {
    // A missing file depends on the folder it would be in: what a path inside resolves to, and
    // whether it leads out of the asset folder, changes with it.
    for (std::string p = path; !Has(p);) {
      Stamp s = StampOf(p);
      settled = settled && Settled(s);
      Add(p, s);
      if (s.error != ENOENT && s.error != ENOTDIR) break;
      std::string parent = std::filesystem::path(p).parent_path().string();
      if (parent.empty() || parent == p) break;
      p = std::move(parent);
    }
  }
  void Append(const Sources& inner) {
    for (const auto& [path, stamp] : inner.files) Add(path, stamp);
    settled = settled && inner.settled;
  }
  bool Unchanged() const {
    return std::all_of(files.begin(), files.end(),
                       [](const auto& f) { return StampOf(f.first) == f.second; });
  }
};

struct Entry {
  std::shared_ptr<const void> record;
  Sources sources;
};

// A bound, not a policy: a process reading more files than this is not reading assets.
constexpr size_t kMaxEntries = 512;

struct Cache {
  std::mutex mutex;
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<const Entry>> entries;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

// The record being made on this thread notes its files here.
thread_local Sources* tNoting = nullptr;

}  // namespace

void NoteDataSource(const std::string& path) {
  if (tNoting) tNoting->Note(path);
}

std::shared_ptr<const void> detail::CachedData(
    std::type_index type, const std::string& key,
    const std::function<std::shared_ptr<const void>()>& make) {
  Cache& cache = TheCache();
  auto id = std::make_pair(type, key);
  std::shared_ptr<const Entry> kept;
  {
    std::lock_guard lock(cache.mutex);
    if (auto it = cache.entries.find(id); it != cache.entries.end()) kept = it->second;
  }
  // The files are looked at outside the lock: the other threads' hits go on meanwhile.
  if (kept && kept->sources.Unchanged()) {
    if (tNoting) tNoting->Append(kept->sources);  // a record made from this one depends on them
    return kept->record;
  }

  auto made = std::make_shared<Entry>();
  Sources* outer = std::exchange(tNoting, &made->sources);
  struct Restore {
    Sources* outer;
    ~Restore() { tNoting = outer; }
  };
  try {
    Restore restore{outer};
    made->record = make();
  } catch (...) {
    if (outer) outer->Append(made->sources);  // in case the outer load gets over the refusal
    std::lock_guard lock(cache.mutex);
    cache.entries.erase(id);
    throw;
  }
  if (outer) outer->Append(made->sources);
  std::lock_guard lock(cache.mutex);
  if (!made->sources.settled) {
    cache.entries.erase(id);
  } else {
    if (cache.entries.size() >= kMaxEntries && !cache.entries.contains(id)) cache.entries.clear();
    cache.entries[id] = made;
  }
  return made->record;
}

}  // namespace stilts
