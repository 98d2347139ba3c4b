#pragma once
// Model files are Windows-1252 with CR LF; inside the program text is UTF-8. A file whose text
// Windows-1252 cannot give back exactly is written whole in UTF-8 (still CR LF) instead.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_lookup.h"

namespace travon {

std::string Cp1252ToUtf8(std::string_view bytes);
// Characters without a Windows-1252 code become '?'.
std::string Utf8ToCp1252(std::string_view utf8);
bool IsValidUtf8(std::string_view bytes);
// A file's bytes as UTF-8: taken as UTF-8 when valid UTF-8 holding non-ASCII bytes, else as Windows-1252.
std::string DecodeFileText(std::string_view bytes);
// Splits at CR LF, LF and CR. A final line end gives no extra empty line.
std::vector<std::string> SplitLines(std::string_view text);
// Number of characters (code points) of a UTF-8 text.
std::size_t Utf8Length(std::string_view utf8);
// Bytes of the character at pos: its UTF-8 sequence when well-formed, else 1 (a stray byte).
std::size_t Utf8CharSize(std::string_view text, std::size_t pos);

// Reads a model text file (case-insensitive lookup) of at most limit bytes as UTF-8 lines; nothing
// (and error) when it cannot be read, as ReadWholeFile refuses it.
std::optional<std::vector<std::string>> ReadTextFileLines(const std::string& path, std::string* error = nullptr,
                                                          std::uint64_t limit = kModelTextReadLimit);
// The bytes of a model text file holding these UTF-8 lines, each ended by CR LF: Windows-1252 when
// DecodeFileText gives back exactly this text from them, else UTF-8 (with a byte order mark when the
// text itself begins with U+FEFF). Only text that is not UTF-8 (stray bytes) still loses characters.
std::string EncodeFileText(const std::vector<std::string>& lines);
// Writes UTF-8 lines as EncodeFileText encodes them, atomically, over an existing file of any case.
// False (and error) on failure.
bool WriteTextFileLines(const std::string& path, const std::vector<std::string>& lines,
                        std::string* error = nullptr);

}  // namespace travon
