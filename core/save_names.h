#pragma once
// The names of a save's own files beside the files it replaces, and who made them.
//
// Every temporary file, staged file and commit record carries its maker: the process id, the
// process's start time (a later process with the same id starts later) and the maker's machine,
// a short hash of the machine's id and of its process-id namespace. A file made on another
// machine or in another container that shares the folder has another machine part: whether its
// process still runs cannot be told from here, so it is never touched.
//
//   temporary file of a single-file save   .<file>.tmp<maker>_<n>
//   staged file of a save of several files .<file>.tmp<maker>_<n><extension of file>
//   commit record of such a save           .<model>.commit<maker>_<n>   (while written: ….new)
//
// with <maker> = <pid>.<start>.<machine>.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace travon {

inline constexpr std::string_view kTempMark = ".tmp";
inline constexpr std::string_view kRecordMark = ".commit";
inline constexpr std::string_view kRecordDraft = ".new";

struct SaveMaker {
  pid_t Pid = 0;
  unsigned long long Start = 0;
  std::string Machine;
  bool operator==(const SaveMaker&) const = default;
};

// What a save's name says: the file (or model) it belongs to, its maker and what follows "_<n>".
struct SaveName {
  std::string File;
  SaveMaker Maker;
  std::string Suffix;
};

// This process as the maker of the files it writes now.
SaveMaker ThisProcess();
// "<pid>.<start>.<machine>".
std::string MakerText(const SaveMaker& maker);
// The machine part of this process's names.
std::string ThisMachine();

// The name's parts when name is one of the forms above with that mark, else nothing.
std::optional<SaveName> ParseSaveName(std::string_view name, std::string_view mark);

// True when the maker is a process of this machine and namespace that no longer runs. A process
// whose start time cannot be read counts as running.
bool MakerEnded(const SaveMaker& maker, const std::string& this_machine);

}  // namespace travon
