#include "editor/render/model_save.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "core/error_channel.h"
#include "core/file_lookup.h"
#include "core/ini_file.h"
#include "core/model_folder.h"
#include "core/path_utils.h"
#include "core/text_codec.h"
#include "core/track_network.h"
#include "editor/model/gl_matrix.h"
#include "editor/model/model_export.h"
#include "editor/render/diagram_draw.h"

namespace travon {

namespace {

// Files written under temporary names beside their targets. Commit renames them over the
// targets in the order staged; whatever is not committed is removed.
class StagedFiles {
 public:
  explicit StagedFiles(const std::string& ini_file) : ini_file_(ini_file) {
    const std::filesystem::path p(ini_file);
    temp_base_ = (p.parent_path() / ("." + p.stem().string() + ".saving")).string();
  }
  ~StagedFiles() {
    std::error_code ec;
    for (const Entry& e : entries_) std::filesystem::remove(e.Temp, ec);
  }
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  // The temporary name for the model's file of that extension; the target is remembered.
  std::string Stage(const char* ext) {
    entries_.push_back({temp_base_ + ext, ChangeFileExtNoCase(ini_file_, ext)});
    return entries_.back().Temp;
  }
  // Forgets the file staged last: its target stays as it is.
  void DropLast() {
    std::error_code ec;
    std::filesystem::remove(entries_.back().Temp, ec);
    entries_.pop_back();
  }
  // The target of the file staged last (for a report).
  const std::string& LastTarget() const { return entries_.back().Target; }

  bool Commit(std::string& failed, std::string& error) {
    for (const Entry& e : entries_) {
      std::error_code ec;
      std::filesystem::rename(e.Temp, e.Target, ec);
      if (ec) {
        failed = e.Target;
        error = ec.message();
        return false;
      }
    }
    entries_.clear();
    return true;
  }

 private:
  struct Entry {
    std::string Temp;
    std::string Target;
  };
  std::string ini_file_;
  std::string temp_base_;
  std::vector<Entry> entries_;
};

void ReportFailure(const std::string& file, const std::string& error, bool model_unchanged) {
  std::string text = "Speichern: \"" + file + "\" konnte nicht geschrieben werden: " + error;
  if (model_unchanged) text += "\nDie Dateien des Modells sind unverändert.";
  ShowError(text, mkError);
}

}  // namespace

bool SaveModel(TGlMatrix& matrix, TGleisNetz& network, const std::string& ini_file, const ModelIdentity& model) {
  const std::string file = ChangeFileExtNoCase(ini_file, ".INI");
  StagedFiles staged(file);
  std::string error;
  try {
    // An INI file that exists but cannot be read must not be replaced by what little we know.
    std::string bytes;
    if (FileExistsNoCase(file) && !ReadWholeFile(FindFileNoCase(file), bytes, &error)) {
      ReportFailure(file, error, true);
      return false;
    }
    TMemIniFile ini(file);
    ini.WriteString(ModelSection, "Name", model.Name);
    ini.WriteString(ModelSection, "OriginPath", model.Path);
    ini.WriteString(ModelSection, "Caption", model.Caption);
    ini.WriteString(ModelSection, "Description", model.Description);

    if (!WriteTextFileLines(staged.Stage(".GLM"), matrix.SaveToLines(), &error)) {
      ReportFailure(staged.LastTarget(), error, true);
      return false;
    }
    if (matrix.ExportBitmap) {
      // Made and written band by band. A bitmap that could not be made was reported; the
      // previous ".bmp" stays and the rest of the model is saved.
      switch (SaveDiagramBmp(matrix, -1, staged.Stage(".bmp"), &error)) {
        case BitmapSave::Written:
          break;
        case BitmapSave::NotMade:
          staged.DropLast();
          break;
        case BitmapSave::NotWritten:
          ReportFailure(staged.LastTarget(), error, true);
          return false;
      }
    }

    BuildTrackSections(matrix, network);
    const std::string sections = staged.Stage(".GA1");
    try {
      network.SaveToFile(sections);
    } catch (const std::exception& e) {
      ReportFailure(staged.LastTarget(), e.what(), true);
      return false;
    }

    ExportMatrixToIni(matrix, ini);
    if (!WriteTextFileLines(staged.Stage(".INI"), ini.GetStrings(), &error)) {
      ReportFailure(staged.LastTarget(), error, true);
      return false;
    }
  } catch (const std::exception& e) {
    ReportFailure(file, e.what(), true);
    return false;
  }
  std::string failed;
  if (!staged.Commit(failed, error)) {
    ReportFailure(failed, error, false);
    return false;
  }
  return true;
}

}  // namespace travon
