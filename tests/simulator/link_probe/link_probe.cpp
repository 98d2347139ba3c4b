// Loaded into TravonSim (LD_PRELOAD) by the tests: where the simulator looks at and makes the link
// named in TRAVON_LINK_PROBE, it says on stderr whether it holds the lock of the link's folder at
// that moment. The lock (flock) is held on another open description of the folder, so a second
// one that tries it here fails while the simulator holds it, and takes it for an instant when not.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

std::string Probed() {
  const char* link = std::getenv("TRAVON_LINK_PROBE");
  return link != nullptr ? link : "";
}

// "locked" or "not locked", as the folder of `link` is at this moment.
const char* FolderLock(const std::string& link) {
  const std::string::size_type slash = link.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : link.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return "not to be opened";
  const char* state = "locked";
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    ::flock(fd, LOCK_UN);
    state = "not locked";
  } else if (errno != EWOULDBLOCK) {
    state = "not to be locked";
  }
  ::close(fd);
  return state;
}

void Report(const char* what, const std::string& path) {
  const int saved = errno;
  const std::string line = std::string("link probe: ") + what + " " + path + " while its folder was " +
                           FolderLock(path) + "\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
  errno = saved;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int lstat(const char* path, struct stat* st) {
  static const auto next = Next<int (*)(const char*, struct stat*)>("lstat");
  const std::string probed = Probed();
  if (!probed.empty() && probed == path) Report("looked at", path);
  return next(path, st);
}

int symlink(const char* target, const char* path) {
  static const auto next = Next<int (*)(const char*, const char*)>("symlink");
  const std::string probed = Probed();
  if (!probed.empty() && std::string(path).rfind(probed, 0) == 0) Report("linked", path);
  return next(target, path);
}

}  // extern "C"
