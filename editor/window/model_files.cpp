// Saving and loading a model in the layout editor.
#include <QComboBox>
#include <QLineEdit>
#include <filesystem>

#include "core/dialogs.h"
#include "core/error_channel.h"
#include "core/file_lookup.h"
#include "core/ini_file.h"
#include "core/file_replacement.h"
#include "core/model_folder.h"
#include "core/path_utils.h"
#include "editor/render/model_save.h"
#include "editor/window/main_window.h"
#include "editor/window/props_window.h"

namespace travon {

namespace {

// The dialogs find model files whatever the case of their extension.
constexpr const char* kModelFilter = "Modell (*.ini *.INI);;Alles (*)";

std::string FolderOf(const std::string& file) {
  return RemovePathDelim(std::filesystem::path(file).parent_path().string());
}

}  // namespace

void TfrmGleisMatrix::tbtnSaveClick() {
  try {
    const auto chosen = Dialogs().SaveFileName("Speichern Gleismatrix", DialogFolder() + "/" + ModelName + ".INI",
                                               kModelFilter, {.extension = ".INI", .confirm_overwrite = true});
    if (chosen) {
      // The dialog gives the name that will be written, with its ".INI".
      const std::string& file = *chosen;
      const std::string name = ExtractFileBaseName(file);
      if (name.empty() || FolderOf(file).empty()) {
        ShowError("Speichern: \"" + *chosen + "\" ist kein Dateiname eines Modells", mkError);
      } else if (IsDamagedModel(file)) {
        ReportDamagedModelSave(file);
      } else {
        ModelPath = FolderOf(file);
        ModelName = name;
        dialog_folder_ = ModelPath;
        SaveModel(Matrix, GleisNetz, file, {ModelName, ModelPath, ModelCaption, ModelDescription});
      }
    }
  } catch (const std::exception& e) {
    ShowError(std::string("TfrmGleisMatrix.tbtnSaveClick: ") + e.what(), mkError);
  }
  ShowModelStatus();
}

bool TfrmGleisMatrix::IsDamagedModel(const std::string& ini_file) const {
  return !damaged_model_file_.empty() && SameFileNoCase(ini_file, damaged_model_file_);
}

void TfrmGleisMatrix::ReportDamagedModelSave(const std::string& ini_file) const {
  std::string files;
  for (const char* ext : {".INI", ".GLM", ".bmp", ".GA1"}) {
    if (!files.empty()) files += ", ";
    files += ChangeFileExtNoCase(ini_file, ext);
  }
  ShowError("Speichern abgelehnt: das Modell \"" + ExtractFileBaseName(ini_file) +
                "\" wurde nicht vollständig geladen, sein Gleisbild ist beschädigt. Speichern würde seine "
                "Dateien mit einem anderen Gleisbild überschreiben: " + files +
                ". Unter einem anderen Namen kann gespeichert werden.",
            mkError);
}

void TfrmGleisMatrix::LoadModell(const std::string& file_name) {
  const std::string file = FindFileNoCase(ChangeFileExtNoCase(file_name, ".INI"));
  // A save that another program did not finish is finished or undone before anything is read.
  RecoverModelFolder(file);
  if (!FileExistsNoCase(file)) return;
  {
    BusyScope busy(*this);
    damaged_model_file_.clear();
    bool taken = false;
    try {
      // The controls are freed by the load: the property window lets go of its control, and
      // an air line in the making belongs to the diagram that goes.
      PropsWindow->ShowComponent(nullptr);
      PropsWindow->close();
      Matrix.Comps.Selected = nullptr;
      Dragging = false;
      AirLinePending = false;
      AirLineBand = {-1, -1, -1, -1};
      const TMemIniFile ini(file);
      // A damaged diagram file leaves the previous model's diagram, and with it that model's name
      // and folder, which the next save proposes; the damaged model is not saved over.
      taken = Matrix.LoadFromFile(ChangeFileExtNoCase(file, ".GLM"));
      if (taken)
        TakeLoadedModel(file, ini);
      else
        damaged_model_file_ = file;
    } catch (const std::exception& e) {
      if (!taken) damaged_model_file_ = file;
      ShowError("TfrmGleisMatrix.LoadModell: " + file + ": " + e.what(), mkError);
    }
  }
  cboLayerChange();
  ShowModelStatus();
  Redraw();
}

void TfrmGleisMatrix::TakeLoadedModel(const std::string& file, const TMemIniFile& ini) {
  ModelPath = FolderOf(file);
  ModelName = ExtractFileBaseName(file);
  // A model without these keys has none: the previous model's texts must not be saved into it.
  ModelCaption = ini.ReadString(ModelSection, "Caption", "");
  ModelDescription = ini.ReadString(ModelSection, "Description", "");
  dialog_folder_ = ModelPath;
  GleisNetz.LoadFromFile(ChangeFileExtNoCase(file, ".GA1"));
  int index = cboRaster->findText(QString::number(Matrix.Width), Qt::MatchExactly);
  if (index < 1) index = 0;
  cboRaster->setCurrentIndex(index);
  raster_index_ = index;
  edRastCols->setText(QString::number(Matrix.Cols));
  edRastRows->setText(QString::number(Matrix.Rows));
}

void TfrmGleisMatrix::tbtnLoadClick() {
  BusyScope busy(*this);
  try {
    const auto chosen = Dialogs().OpenFileName("Laden Gleismatrix", DialogFolder(), kModelFilter);
    if (!chosen) return;
    PropsWindow->close();
    LoadModell(*chosen);
  } catch (const std::exception& e) {
    ShowError(std::string("TfrmGleisMatrix.tbtnLoadClick: ") + e.what(), mkError);
  }
}

}  // namespace travon
