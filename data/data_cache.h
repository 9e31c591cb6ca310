// Records made from data files, kept for the whole process. Every world reads the assets as it
// is built (the simulator builds one for each race, on several threads at once), and the assets
// do not change during a run: a record is made once and handed out again for as long as every
// file it was made from is unchanged. A file edited, replaced, removed or created since is read
// and checked again.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>

namespace stilts {

/// A file changed less recently than this is trusted to show its next change. A file system's
/// clock can give two writes within one tick the same times (FAT keeps them to 2 s), so a record
/// made from a fresher file is handed out but not kept.
inline constexpr std::chrono::seconds kDataSettleTime{3};

/// Tells the cached load running on this thread, if any, that its record depends on `path` as it
/// is now. Call it before reading or checking the file: ReadSmallFile and InsideAssetDir do.
void NoteDataSource(const std::string& path);

namespace detail {
std::shared_ptr<const void> CachedData(std::type_index type, const std::string& key,
                                       const std::function<std::shared_ptr<const void>()>& make);
}  // namespace detail

/// The record `make()` returns for `key`, made again only when a file it noted has changed since.
/// `key` is what the loader was asked for (a file, an asset folder) spelt as the caller spelt it,
/// since records and their errors name files that way; a link re-pointed since shows as a changed
/// file. Records of different types never share an entry. What make() throws is passed on and
/// nothing is kept, so a broken file is read again, and refused the same way, every time.
template <class Record, class Make>
std::shared_ptr<const Record> CachedData(const std::string& key, Make&& make) {
  return std::static_pointer_cast<const Record>(detail::CachedData(
      typeid(Record), key,
      [&make]() -> std::shared_ptr<const void> { return std::make_shared<const Record>(make()); }));
}

}  // namespace stilts
