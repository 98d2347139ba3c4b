#pragma once
// File names are looked up by their exact name, then case-insensitively in their folder.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace travon {

// The existing file or folder the path names, exactly or by a case-insensitive match of its
// last component; the path unchanged when nothing matches.
std::string FindFileNoCase(const std::string& path);
bool FileExistsNoCase(const std::string& path);
// True when both paths, looked up as above, name one file (also through links or "..").
bool SameFileNoCase(const std::string& a, const std::string& b);
// The path with its extension replaced (ext includes the point, e.g. ".INI"), then looked up:
// an existing file of any case is returned with its own spelling, else the new name as given.
std::string ChangeFileExtNoCase(const std::string& path, std::string_view ext);
// Writes all bytes to an open descriptor, going on after interrupted writes; false on failure.
bool WriteAllToDescriptor(int fd, std::string_view bytes);
// Most bytes read from one model file. A text file (INI, diagram, tables, timetables) holds at
// most a diagram with every cell of the largest grid the editor allows filled (6.25 million cells
// of about 36 bytes each, some 225 MB) or the tables made from it. The largest bitmap the editor
// writes has 100 million pixels of 3 bytes plus row padding, some 304 MB.
inline constexpr std::uint64_t kModelTextReadLimit = std::uint64_t{256} << 20;
inline constexpr std::uint64_t kBitmapReadLimit = std::uint64_t{512} << 20;
// Reads a whole regular file of at most limit bytes; false (and error) when it cannot be read.
// A named pipe, a device, a folder or a link to one is refused without waiting for a writer,
// and so is a file larger than the limit, before anything is read.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* error = nullptr,
                   std::uint64_t limit = kModelTextReadLimit);
// The rest of a regular file open on fd, at most limit bytes (a larger one is refused, nothing
// read); path names it in the error.
bool ReadOpenFile(int fd, const std::string& path, std::string& bytes, std::string* error, std::uint64_t limit);
// Replaces the file through ReplaceFile (core/file_replacement.h): a temporary file beside the
// target with its attributes, renamed over it; a failed write leaves the old file untouched.
// Refuses an empty path.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr);
// The same for a file written piece by piece: write puts the bytes on the descriptor and
// returns false on failure (with errno set), which leaves the old file as it was.
bool WriteFileAtomicallyWith(const std::string& path, const std::function<bool(int fd)>& write,
                             std::string* error = nullptr);
// Folder of the running executable, and the folder "beside the program" (that folder when
// writable, else the per-user application data folder "$XDG_DATA_HOME/Travon" or
// "~/.local/share/Travon", created on demand). Both without a final "/".
std::string ExecutableFolder();
std::string BesideProgramFolder();
// The per-user application data folder alone (created on demand); empty when there is no home.
std::string UserDataFolder();

}  // namespace travon
