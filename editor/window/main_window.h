#pragma once
// TfrmGleisMatrix, the layout editor's main window: the track diagram as an image in a scroll
// area, two tool-bar rows with the layer box, the tools of the layer, the raster box and the
// column and row fields, and a status bar. Mouse editing: mouse_editing.cpp; saving and loading
// a model: model_files.cpp.

#include <QImage>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

#include "core/geometry.h"
#include "core/track_network.h"
#include "editor/model/gl_matrix.h"
#include "editor/render/control_pictures.h"

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPainter;
class QScrollArea;
class QToolBar;

namespace travon {

class TfrmGLMSTProps;
class DiagramView;
class TMemIniFile;

class TfrmGleisMatrix : public QMainWindow {
 public:
  // program_folder: where the default model "Modell1" lies (BesideProgramFolder() when empty).
  explicit TfrmGleisMatrix(const std::string& program_folder = "");
  ~TfrmGleisMatrix() override;

  // ---- state ----
  bool Activated = false;
  int BusyCount = 0;
  std::string ModelName, ModelPath, ModelCaption, ModelDescription;
  TGlMatrix Matrix;
  TGleisNetz GleisNetz;
  TRect ImageRect;
  TPoint CellCursor{-1, -1};
  TRect SelectionBand{-1, -1, -1, -1};
  bool BandActive = false;
  TRect SeparatorMarker{-1, -1, -1, -1};
  bool AirLinePending = false;
  TRect AirLineBand{-1, -1, -1, -1};
  bool Dragging = false;
  TPoint LastMouse;
  std::unique_ptr<TfrmGLMSTProps> PropsWindow;

  // ---- controls ----
  QToolBar* ToolBar1 = nullptr;
  QToolBar* ToolBar2 = nullptr;
  QAction *tbtnCloseForm = nullptr, *tbtnNewMatrix = nullptr, *tbtnLoad = nullptr, *tbtnSave = nullptr;
  QComboBox* cboLayer = nullptr;
  QAction *tbtnSele = nullptr, *tbtnSelRect = nullptr, *tbtnSTProps = nullptr;
  QAction *tbtnNewGG = nullptr, *tbtnNewGE = nullptr, *tbtnNewBG = nullptr, *tbtnNewBK = nullptr,
          *tbtnNewK90 = nullptr, *tbtnNewK45W = nullptr, *tbtnNewK45N = nullptr, *tbtnNewWL = nullptr,
          *tbtnNewWR = nullptr, *tbtnNewWY = nullptr, *tbtnEL = nullptr, *tbtnLL = nullptr, *tbtnTrenner = nullptr;
  QAction *tbtnGLLabel = nullptr, *tbtnRegler = nullptr, *tbtnCBOLS = nullptr, *tbtnWeicheBtn = nullptr,
          *tbtnEKU = nullptr, *tbtnButtonON = nullptr, *tbtnStaticText = nullptr, *tbtnDEL = nullptr;
  QActionGroup* ToolGroup = nullptr;
  QComboBox* cboRaster = nullptr;
  QLineEdit* edRastCols = nullptr;
  QLineEdit* edRastRows = nullptr;
  QAction* tbtnOptions = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  DiagramView* Image1 = nullptr;
  QLabel* StatusPanels[3] = {nullptr, nullptr, nullptr};

  // ---- window ----
  void FormActivate();
  void BeginBusy() { ++BusyCount; }
  void EndBusy() {
    if (BusyCount > 0) --BusyCount;
  }
  bool IsBusy() const { return BusyCount > 0; }
  void ShowModelStatus();
  // Rebuilds the picture: diagram, grid, controls, then the editing marks that were shown.
  void Redraw();
  // The picture as shown (marks included).
  const QImage& Picture() const { return image_; }
  // Screen width in pixels that bounds the picture (4 screen widths each way); for tests.
  void SetScreenWidth(int pixels) { screen_width_ = pixels; }
  int ScreenWidth() const { return screen_width_; }
  // Whether that many cells of that size stay within four screen widths.
  bool WithinScreens(std::int32_t cells, std::int32_t width) const;
  bool ShowGrid() const;

  void cboLayerChange();
  void cboRasterChange();
  void edRastColRowKeyDown(QLineEdit* field);
  void edRastColRowExit(QLineEdit* field);
  void tbtnNewMatrixClick();  // NewMatrix
  void tbtnDELClick();
  void tbtnCloseFormClick();
  void tbtnOptionsClick();

  // ---- model files (model_files.cpp) ----
  void tbtnSaveClick();
  void LoadModell(const std::string& file_name);
  void tbtnLoadClick();

  // ---- mouse editing (mouse_editing.cpp) ----
  void Image1MouseDown(Qt::MouseButton button, int x, int y);
  void Image1MouseMove(int x, int y);
  void Image1MouseUp(Qt::MouseButton button, int x, int y);
  void Image1DblClick();
  int TrackToolCode() const;
  int ControlToolCode() const;
  void MoveCellCursor(const TPoint& point);
  void SetSeparatorMarker(const TRect& rect);
  void SetAirLineBand(const TRect& rect);
  void PlaceElementAt(const TPoint& point);
  void RotateMarkedElement(const TPoint& cell);
  void DeleteMarkedElement(const TPoint& cell);
  void DeleteMarkedAirLine(const TPoint& cell);
  void ShowComponentProps(const TPoint& point);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CreateToolBars();
  QAction* AddTool(const char* name, const QString& hint, const QIcon& icon);
  void SetLayerToolsVisible(bool track_layer);
  // Draws with the inverting pen on the picture (a second call removes what the first drew).
  void DrawInverted(const std::function<void(QPainter&)>& draw);
  void DrawCellCursor(const TPoint& point);
  void DrawSeparatorMarker(const TRect& rect);
  void DrawAirLineBand(const TRect& rect);
  void DrawMarks();
  void PictureChanged();
  void ForgetEditingMarks();
  void TrackMouseDown(Qt::MouseButton button, int x, int y);
  void TrackMouseMove(int x, int y);
  void TrackMouseUp(Qt::MouseButton button, int x, int y);
  void ControlMouseDown(Qt::MouseButton button, int x, int y);
  void ControlMouseMove(int x, int y);
  void ControlMouseUp(Qt::MouseButton button, int x, int y);
  bool InsidePicture(int x, int y) const;
  // Tells that the cell size was not taken: the picture would exceed the memory bound.
  void ReportRefusedCellSize(std::int32_t size) const;
  std::string DialogFolder() const;
  // The identity, track table and raster fields of a model whose diagram has just been loaded.
  void TakeLoadedModel(const std::string& file, const TMemIniFile& ini);
  // Whether the INI file names the model whose last load stopped at its damaged diagram file.
  bool IsDamagedModel(const std::string& ini_file) const;
  void ReportDamagedModelSave(const std::string& ini_file) const;

  std::string program_folder_;
  std::string dialog_folder_;
  // The INI file of a model whose load stopped at its damaged diagram file, until the next load:
  // saving over its files would replace what was not read.
  std::string damaged_model_file_;
  ControlPictures pictures_;
  QImage image_;
  std::unique_ptr<QPainter> canvas_;  // open on image_ between redraws
  int screen_width_ = 0;
  int raster_index_ = 0;  // the raster entry in force (a refused one is taken back)
  TRect drag_start_;      // the dragged control's place before the drag
};

// Runs the busy mark for a scope.
class BusyScope {
 public:
  explicit BusyScope(TfrmGleisMatrix& form) : form_(form) { form_.BeginBusy(); }
  ~BusyScope() { form_.EndBusy(); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  TfrmGleisMatrix& form_;
};

}  // namespace travon
