#include "editor/render/model_save.h"

#include "core/error_channel.h"
#include "core/file_lookup.h"
#include "core/file_replacement.h"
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

void ReportFailure(const std::string& file, const std::string& error, bool model_unchanged) {
  std::string text = "Speichern: \"" + file + "\" konnte nicht geschrieben werden: " + error;
  if (model_unchanged) text += "\nDie Dateien des Modells sind unverändert.";
  ShowError(text, mkError);
}

// The staged name for the model's file of that extension; empty (reported) when none could be made.
std::string Stage(StagedSave& staged, const std::string& ini_file, const char* ext) {
  std::string error;
  const std::string target = ChangeFileExtNoCase(ini_file, ext);
  std::string path = staged.Stage(target, &error);
  if (path.empty()) ReportFailure(target, error, true);
  return path;
}

}  // namespace

bool SaveModel(TGlMatrix& matrix, TGleisNetz& network, const std::string& ini_file, const ModelIdentity& model,
               const StagedSave::Hook& commit_hook) {
  const std::string file = ChangeFileExtNoCase(ini_file, ".INI");
  StagedSave staged(file);
  std::string error;
  // Every file the save would write is checked before any is written: a refused one leaves all.
  for (const char* ext : {".GLM", ".bmp", ".GA1", ".INI"}) {
    if (!matrix.ExportBitmap && std::string(ext) == ".bmp") continue;
    const std::string target = ChangeFileExtNoCase(file, ext);
    if (const std::string refusal = staged.Refusal(target); !refusal.empty()) {
      ReportFailure(target, refusal, true);
      return false;
    }
  }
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

    const std::string diagram = Stage(staged, file, ".GLM");
    if (diagram.empty()) return false;
    if (!WriteTextFileLines(diagram, matrix.SaveToLines(), &error)) {
      ReportFailure(staged.LastTarget(), error, true);
      return false;
    }
    if (matrix.ExportBitmap) {
      // Made and written band by band. A bitmap that could not be made was reported; the
      // previous ".bmp" stays and the rest of the model is saved.
      const std::string bitmap = Stage(staged, file, ".bmp");
      if (bitmap.empty()) return false;
      switch (SaveDiagramBmp(matrix, -1, bitmap, &error)) {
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
    const std::string sections = Stage(staged, file, ".GA1");
    if (sections.empty()) return false;
    try {
      network.SaveToFile(sections);
    } catch (const std::exception& e) {
      ReportFailure(staged.LastTarget(), e.what(), true);
      return false;
    }

    ExportMatrixToIni(matrix, ini);
    const std::string main_file = Stage(staged, file, ".INI");
    if (main_file.empty()) return false;
    if (!WriteTextFileLines(main_file, ini.GetStrings(), &error)) {
      ReportFailure(staged.LastTarget(), error, true);
      return false;
    }
  } catch (const std::exception& e) {
    ReportFailure(file, e.what(), true);
    return false;
  }
  std::string failed;
  if (!staged.Commit(failed, error, commit_hook)) {
    ReportFailure(failed, error, false);
    return false;
  }
  return true;
}

}  // namespace travon
