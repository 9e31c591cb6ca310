// Writing an output file whole or not at all: checked before the work that fills it, then
// written to a temporary file beside it, flushed to the disk, renamed over it and the folder
// flushed, so a crash or a full disk leaves the old file or the new one, never a cut-off one.
// A symlink is followed to its file (the link stays a link); a device or a pipe is written
// directly, every write checked.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

namespace stilts {

/// Where an output path writes and how; `error` is empty when it can be written.
struct OutputTarget {
  std::string file;  // the path itself, or the file a symlink names
  bool linked = false;
  bool direct = false;  // a device or pipe: written in place
  std::string error;    // "cannot write PATH: reason"
};

namespace file_write_detail {

inline std::string Fail(const std::string& path, const std::string& why) {
  return "cannot write " + path + ": " + why;
}

inline std::string Folder(const std::string& file) {
  std::string parent = std::filesystem::path(file).parent_path().string();
  return parent.empty() ? "." : parent;
}

// A temporary file in `folder`, open for writing; -1 with errno set when none can be made.
inline int MakeTemp(const std::string& file, std::string& tmp) {
  tmp = file + ".XXXXXX";
  return mkstemp(tmp.data());
}

}  // namespace file_write_detail

/// Resolves `path` and checks that a file can be written there now, before any work: a symlink
/// is followed, a folder or a missing folder is refused, and a file is made and removed beside
/// the target to prove the folder takes one (a read-only disk or folder fails here).
inline OutputTarget CheckOutputFile(const std::string& path) {
  namespace d = file_write_detail;
  OutputTarget t;
  t.file = path;
  if (path.empty()) {
    t.error = "no output path given";
    return t;
  }
  struct stat st;
  for (int hops = 0; lstat(t.file.c_str(), &st) == 0 && S_ISLNK(st.st_mode); ++hops) {
    std::error_code ec;
    std::filesystem::path to = std::filesystem::read_symlink(t.file, ec);
    if (ec || hops == 40) {
      t.error = d::Fail(path, ec ? ec.message() : "too many levels of symbolic links");
      return t;
    }
    t.file =
        to.is_absolute() ? to.string() : (std::filesystem::path(d::Folder(t.file)) / to).string();
    t.linked = true;
  }
  const std::string named = t.linked ? path + " (a link to " + t.file + ")" : path;
  if (stat(t.file.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      t.error = d::Fail(named, "it is a folder");
      return t;
    }
    if (!S_ISREG(st.st_mode)) {
      t.direct = true;
      if (access(t.file.c_str(), W_OK) != 0) t.error = d::Fail(named, std::strerror(errno));
      return t;
    }
  }
  const std::string folder = d::Folder(t.file);
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    t.error = d::Fail(named, "no folder " + folder);
    return t;
  }
  std::string tmp;
  int fd = d::MakeTemp(t.file, tmp);
  if (fd < 0) {
    t.error = d::Fail(named, std::strerror(errno));
    return t;
  }
  close(fd);
  unlink(tmp.c_str());
  return t;
}

/// Writes `bytes` to `path` whole or not at all (see above); "" on success, else one line
/// "cannot write PATH: reason" ("No space left on device" on a full disk).
inline std::string WriteFileWhole(const std::string& path, std::string_view bytes) {
  namespace d = file_write_detail;
  OutputTarget t = CheckOutputFile(path);
  if (!t.error.empty()) return t.error;
  auto writeAll = [&](int fd) {
    for (size_t done = 0; done < bytes.size();) {
      ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  };
  if (t.direct) {
    int fd = open(t.file.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0) return d::Fail(path, std::strerror(errno));
    bool ok = writeAll(fd);
    int err = errno;
    if (close(fd) != 0 && ok) ok = false, err = errno;
    return ok ? "" : d::Fail(path, std::strerror(err));
  }
  std::string tmp;
  int fd = d::MakeTemp(t.file, tmp);
  if (fd < 0) return d::Fail(path, std::strerror(errno));
  // A new file gets the mode any other would (mkstemp makes it private); a replaced one keeps its.
  struct stat st;
  mode_t mode = 0666;
  if (stat(t.file.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }
  bool ok = fchmod(fd, mode) == 0 && writeAll(fd) && fsync(fd) == 0;
  int err = errno;
  if (close(fd) != 0 && ok) ok = false, err = errno;
  if (ok && rename(tmp.c_str(), t.file.c_str()) != 0) ok = false, err = errno;
  if (!ok) {
    unlink(tmp.c_str());
    return d::Fail(path, std::strerror(err));
  }
  // The rename is durable once the folder's entry is.
  if (int dir = open(d::Folder(t.file).c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return "";
}

}  // namespace stilts
