// What a model folder may hold in place of a model file: a named pipe, a device, a folder, a link
// to one of them, or a file far larger than any model. Every reader refuses it at once with a
// report naming the file, neither waiting for a writer nor reading without end.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "core/file_handles.h"
#include "core/file_lookup.h"
#include "core/table_file.h"
#include "core/text_codec.h"
#include "tests/support/temp_folder.h"

namespace travon {
namespace {

// A reader's answer: whether it read the file, and its error text.
struct ReadResult {
  bool read = false;
  std::string error;
};

// How a read in a child process ended.
struct ChildRead {
  bool ended = false;  // the child returned from the read and exited
  std::string how;     // how it ended otherwise
  ReadResult result;
};

// The bound of one read in the child: a read that is refused takes no time, so only a reader
// waiting in open() for a writer that never comes reaches it.
constexpr unsigned kHangSeconds = 20;
// What the child may allocate beyond what it holds at the fork: a reader that reads without end
// fails there instead of filling the machine's memory.
constexpr rlim_t kMemoryRoom = rlim_t{1} << 30;

void CapAddressSpace() {
  long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  if (pages <= 0) return;
  const rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
  const rlimit limit{now + kMemoryRoom, now + kMemoryRoom};
  ::setrlimit(RLIMIT_AS, &limit);
}

// Runs the read in a forked child, bounded in time and memory, and hands back its answer.
ChildRead ReadInChild(const std::function<ReadResult()>& read) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return {false, "no pipe", {}};
  FileDescriptor from_child(pipe_fds[0]);
  FileDescriptor to_parent(pipe_fds[1]);
  const pid_t pid = ::fork();
  if (pid < 0) return {false, "no fork", {}};
  if (pid == 0) {
    from_child.Release();
    ::alarm(kHangSeconds);
    CapAddressSpace();
    // Nothing leaves the child but its answer: the test goes on in the parent alone.
    try {
      const ReadResult result = read();
      WriteAllToDescriptor(to_parent.Get(), (result.read ? "1" : "0") + result.error);
    } catch (const std::exception& e) {
      WriteAllToDescriptor(to_parent.Get(), std::string("-") + e.what());
    }
    ::_exit(0);
  }
  to_parent.Close();
  std::string answer;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(from_child.Get(), buffer, sizeof buffer)) != 0) {
    if (n > 0) answer.append(buffer, static_cast<std::size_t>(n));
    else if (errno != EINTR) break;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ChildRead outcome;
  if (WIFSIGNALED(status)) {
    outcome.how = std::string("ended by signal ") + std::to_string(WTERMSIG(status)) +
                  (WTERMSIG(status) == SIGALRM ? " (the read did not return)" : "");
  } else if (answer.empty()) {
    outcome.how = "ended without an answer, exit status " + std::to_string(WEXITSTATUS(status));
  } else if (answer[0] == '-') {
    outcome.how = "the read threw: " + answer.substr(1);
  } else {
    outcome.ended = true;
    outcome.result = {answer[0] == '1', answer.substr(1)};
  }
  return outcome;
}

// The readers of model files, each as it is called on a model file.
struct Reader {
  const char* name;
  std::function<ReadResult(const std::string& path)> read;
};

const Reader kReaders[] = {
    {"ReadWholeFile",
     [](const std::string& path) {
       std::string bytes;
       ReadResult result;
       result.read = ReadWholeFile(path, bytes, &result.error);
       return result;
     }},
    {"ReadTextFileLines",
     [](const std::string& path) {
       ReadResult result;
       result.read = ReadTextFileLines(path, &result.error).has_value();
       return result;
     }},
    {"ReadTableFile",
     [](const std::string& path) {
       ReadResult result;
       try {
         result.read = ReadTableFile(path, [](const std::string&) {});
       } catch (const ETableFileError& e) {
         result.error = e.what();
       }
       return result;
     }},
};

class UnusualModelFile : public ::testing::Test {
 protected:
  std::string Fifo(const std::string& name) const {
    const std::string path = dir_ / name;
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    return path;
  }
  std::string Link(const std::string& name, const std::string& target) const {
    const std::string path = dir_ / name;
    std::filesystem::create_symlink(target, path);
    return path;
  }
  // A file of that size whose bytes take no room on the disk.
  std::string Sparse(const std::string& name, off_t size) const {
    const std::string path = dir_ / name;
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    EXPECT_TRUE(fd.Valid() && ::ftruncate(fd.Get(), size) == 0) << path;
    return path;
  }

  test::TempFolder dir_;
};

TEST_F(UnusualModelFile, EveryReaderRefusesItAtOnceNamingTheFileAndWhatItIs) {
  struct Case {
    const char* what;
    std::string path;
    std::string said;
  };
  const std::string limit = std::to_string(kModelTextReadLimit);
  std::filesystem::create_directory(dir_ / "Ordner.GA1");
  const Case cases[] = {
      {"a named pipe", Fifo("Anlage.GA1"), "ist keine gewöhnliche Datei (eine benannte Pipe)"},
      {"a folder", dir_ / "Ordner.GA1", "ist keine gewöhnliche Datei (ein Ordner)"},
      {"a link to /dev/zero", Link("Null.GA2", "/dev/zero"),
       "ist keine gewöhnliche Datei (ein Verweis auf ein zeichenorientiertes Gerät)"},
      {"a character device", "/dev/null", "ist keine gewöhnliche Datei (ein zeichenorientiertes Gerät)"},
      {"a link to a named pipe", Link("Verweis.GA3", Fifo("Pipe.fifo")),
       "ist keine gewöhnliche Datei (ein Verweis auf eine benannte Pipe)"},
      {"a link to a folder", Link("Anlage.USR", dir_ / "Ordner.GA1"),
       "ist keine gewöhnliche Datei (ein Verweis auf einen Ordner)"},
      {"a file beyond the limit", Sparse("Riesig.INI", static_cast<off_t>(kModelTextReadLimit) + 1),
       "ist zu groß (" + std::to_string(kModelTextReadLimit + 1) + " Bytes, gelesen werden höchstens " + limit +
           " Bytes)"},
  };
  for (const Case& c : cases) {
    for (const Reader& reader : kReaders) {
      SCOPED_TRACE(std::string(reader.name) + " on " + c.what);
      const ChildRead outcome = ReadInChild([&] { return reader.read(c.path); });
      if (!outcome.ended) {
        ADD_FAILURE() << outcome.how;
        continue;
      }
      EXPECT_FALSE(outcome.result.read);
      EXPECT_EQ(outcome.result.error, "\"" + c.path + "\" " + c.said);
    }
  }
}

TEST_F(UnusualModelFile, TheLimitACallerGivesIsReadUpToAndRefusedBeyond) {
  dir_.Write("Klein.ini", std::string(1000, 'x'));
  const std::string path = dir_ / "Klein.ini";
  struct Case {
    std::uint64_t limit;
    bool read;
  };
  for (const Case& c : {Case{1000, true}, Case{999, false}}) {
    SCOPED_TRACE(c.limit);
    std::string bytes = "vorher", error;
    EXPECT_EQ(ReadWholeFile(path, bytes, &error, c.limit), c.read);
    EXPECT_EQ(bytes.size(), c.read ? 1000u : 0u);
    EXPECT_EQ(error, c.read ? "" : "\"" + path + "\" ist zu groß (1000 Bytes, gelesen werden höchstens 999 Bytes)");
    error.clear();
    EXPECT_EQ(ReadTextFileLines(path, &error, c.limit).has_value(), c.read) << error;
  }
}

}  // namespace
}  // namespace travon
