/*
 * Makes sure a model folder exists and that its main INI file has a root section and a "Modell"
 * section. StartModelFile creates the folder and puts the root keys into an in-memory INI.
 * CreateModellFiles works out the folder and file name, then either builds a new file from
 * StartModelFile plus the model section, or reads the existing file and adds only the sections
 * that hold no keys, writing to disk after each addition. Inside CreateModellFiles, failures are
 * caught and reported through ShowError instead of escaping.
 */
#include "core/model_folder.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "core/error_channel.h"
#include "core/file_lookup.h"
#include "core/ini_file.h"
#include "core/path_utils.h"
#include "core/text_codec.h"

namespace travon {

namespace {

void WriteRootSection(TMemIniFile& ini) {
  ini.WriteString("", "Version", ModelIniVersion);
  ini.WriteString("", "Autor", ModelIniAutor);
}

void WriteModelSection(TMemIniFile& ini, const std::string& folder, const std::string& name) {
  ini.WriteString(ModelSection, "Name", name);
  ini.WriteString(ModelSection, "OriginPath", folder);
  ini.WriteString(ModelSection, "Caption", name);
  ini.WriteString(ModelSection, "Description", "");
}

// Turns the INI's own failure report into an exception, so the single catch in CreateModellFiles
// reports it.
void Update(const TMemIniFile& ini) {
  std::string error;
  if (!ini.UpdateFile(&error)) throw std::runtime_error(error);
}

// A section counts as present when it holds at least one key.
bool HasKeys(const TMemIniFile& ini, const std::string& section) { return !ini.ReadSection(section).empty(); }

}  // namespace

void StartModelFile(TMemIniFile& ini, const std::string& folder) {
  std::error_code ec;
  // An empty folder means the current one and is never created; create_directories reports through
  // ec instead of throwing, and the message names the folder.
  if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
    std::filesystem::create_directories(folder, ec);
    if (ec) throw std::runtime_error("\"" + folder + "\": " + ec.message());
  }
  WriteRootSection(ini);
}

void CreateModellFiles(const std::string& folder_arg, const std::string& name_arg) {
  const std::string name = name_arg.empty() ? std::string("Modell1") : name_arg;
  std::string folder = folder_arg.empty() ? AddPathDelim(BesideProgramFolder()) + name : folder_arg;
  // Only a trailing delimiter is dropped, and a one-character folder such as "/" is kept whole
  // instead of becoming empty.
  if (folder.size() > 1) folder = RemovePathDelim(folder);
  try {
    const std::string file = FindFileNoCase(AddPathDelim(folder) + name + ".INI");
    if (!FileExistsNoCase(file)) {
      TMemIniFile ini;
      ini.Rename(file, false);
      StartModelFile(ini, folder);
      WriteModelSection(ini, folder, name);
      Update(ini);
      return;
    }
    // An existing file that cannot be read is left alone rather than replaced by a new header.
    std::string bytes;
    std::string error;
    if (!ReadWholeFile(file, bytes, &error)) throw std::runtime_error(error);
    TMemIniFile ini;
    ini.Rename(file, false);
    ini.SetStrings(SplitLines(DecodeFileText(bytes)));
    // Each missing section is written on its own, so a failure while adding the model section
    // still leaves the root section on disk.
    if (!HasKeys(ini, "")) {
      WriteRootSection(ini);
      Update(ini);
    }
    if (!HasKeys(ini, ModelSection)) {
      WriteModelSection(ini, folder, name);
      Update(ini);
    }
  } catch (const std::exception& e) {
    ShowError(std::string("cQuarnel.CreateModellFiles: ") + e.what(), mkError);
  }
}

}  // namespace travon
