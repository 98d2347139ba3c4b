/*
 * Builds the editor's main window and handles its window-level commands: switching layer and
 * raster, the column and row fields, new, delete and close. The picture image_ has a QPainter
 * (canvas_) open on it between redraws, and Matrix.Canvas and Matrix.Comps.Canvas point to that
 * painter; Redraw and the destructor clear those pointers and drop the painter before the image is
 * rebuilt or freed. Changes the code itself makes to the combo boxes happen inside a BusyScope, so
 * the handlers their signals start return at once. Each signal connected here reaches its handler
 * through Guarded, named for error reports.
 */
#include "editor/window/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStatusBar>
#include <QToolBar>

#include "core/conversions.h"
#include "core/error_channel.h"
#include "core/file_lookup.h"
#include "core/german_formats.h"
#include "core/model_folder.h"
#include "core/path_utils.h"
#include "editor/render/control_draw.h"
#include "editor/render/diagram_draw.h"
#include "editor/render/win_canvas.h"
#include "editor/window/diagram_view.h"
#include "editor/window/guarded.h"
#include "editor/window/props_window.h"
#include "editor/window/tool_icons.h"

namespace travon {

namespace {

constexpr const char* kCaption = "TravonLayout.exe: 1.2.2.0 (07.10.2015 22:00:00) ";
constexpr const char* kImageHint =
    "Tipp: Rechte Maustaste dreht Objekt im der Zelle.\n   oder löscht im Gleistrenner-Modus den Trenner.";
constexpr int kPictureScreens = 4;  // the picture may be four screen widths wide and tall

// Hint texts hold umlauts, so literals are read as UTF-8.
QString U(const char* text) { return QString::fromUtf8(text); }

// Swallows the tool-tip requests of the widget it is installed on.
class NoToolTip : public QObject {
 public:
  explicit NoToolTip(QObject* parent) : QObject(parent) {}
  // Only ToolTip events are consumed; all other events pass on.
  bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::ToolTip; }
};

}  // namespace

TfrmGleisMatrix::TfrmGleisMatrix(const std::string& program_folder)
    : program_folder_(program_folder.empty() ? BesideProgramFolder() : program_folder) {
  setWindowTitle(U(kCaption));
  setFont(SansSerifFont(8));
  move(0, 201);
  resize(800, 391);
  const QScreen* screen = QGuiApplication::primaryScreen();
  // With no primary screen the width 1024 is used, which bounds WithinScreens at 4096 pixels.
  screen_width_ = screen ? screen->size().width() : 1024;

  // While busy, signals raised by filling the combo boxes leave cboLayerChange and cboRasterChange
  // without effect, so no redraw happens during construction.
  BusyScope busy(*this);
  CreateToolBars();
  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setWidgetResizable(false);
  Image1 = new DiagramView(*this, ScrollBox1);
  ScrollBox1->setWidget(Image1);
  setCentralWidget(ScrollBox1);
  const int widths[3] = {100, 100, 50};
  for (int i = 0; i < 3; ++i) {
    StatusPanels[i] = new QLabel(this);
    StatusPanels[i]->setMinimumWidth(widths[i]);
    // Only the third panel stretches; ShowModelStatus writes the model name and folder there.
    statusBar()->addWidget(StatusPanels[i], i == 2 ? 1 : 0);
  }

  // The fields start as "120" and "30", so Cols is 120 and Rows 30; 3 and 10 are used only when
  // the text does not parse.
  Matrix.Cols = ParseIntDef(edRastCols->text().toStdString(), 3);
  Matrix.Rows = ParseIntDef(edRastRows->text().toStdString(), 10);
  // The control pictures are made once and handed to the control list.
  pictures_ = MakeControlPictures();
  AssignControlPictures(Matrix.Comps, pictures_);
  PropsWindow = std::make_unique<TfrmGLMSTProps>(this);
  PropsWindow->hide();
  // The control drew itself over its old picture and over its frame: a clean picture instead.
  PropsWindow->OnApplied = [this] { Redraw(); };
  // The window starts on the track layer, the layer box's first entry.
  SetLayerToolsVisible(true);
  Image1->setToolTip(U(kImageHint));
}

TfrmGleisMatrix::~TfrmGleisMatrix() {
  // The painter goes before the picture it paints on; nothing draws through the lists any more.
  Matrix.Canvas = nullptr;
  Matrix.Comps.Canvas = nullptr;
  canvas_.reset();
  PropsWindow.reset();
}

QAction* TfrmGleisMatrix::AddTool(const char* name, const QString& hint, const QIcon& icon) {
  // The tool is checkable and in the exclusive group, so checking it unchecks the tool checked
  // before. No handler is connected: clicking only selects the tool.
  QAction* action = ToolBar1->addAction(icon, hint);
  action->setObjectName(QString::fromUtf8(name));
  action->setToolTip(hint);
  action->setCheckable(true);
  ToolGroup->addAction(action);
  return action;
}

void TfrmGleisMatrix::CreateToolBars() {
  ToolBar1 = addToolBar(U("ToolBar1"));
  ToolBar1->setMovable(false);
  ToolBar1->setIconSize(QSize(24, 24));
  addToolBarBreak();
  ToolBar2 = addToolBar(U("ToolBar2"));
  ToolBar2->setMovable(false);

  // name must outlive the action because the connected lambda keeps the pointer; string literals
  // are passed.
  auto command = [this](const char* name, const char* hint, QStyle::StandardPixmap picture,
                        void (TfrmGleisMatrix::*fn)()) {
    QAction* action = ToolBar1->addAction(style()->standardIcon(picture), U(hint));
    action->setObjectName(U(name));
    action->setToolTip(U(hint));
    connect(action, &QAction::triggered, this, [this, fn, name] { Guarded(name, [&] { (this->*fn)(); }); });
    return action;
  };
  tbtnCloseForm = command("tbtnCloseForm", "Tschüß!", QStyle::SP_DialogCloseButton, &TfrmGleisMatrix::tbtnCloseFormClick);
  tbtnNewMatrix = command("tbtnNewMatrix", "Neu", QStyle::SP_FileIcon, &TfrmGleisMatrix::tbtnNewMatrixClick);
  tbtnLoad = command("tbtnLoad", "Laden von Datei", QStyle::SP_DialogOpenButton, &TfrmGleisMatrix::tbtnLoadClick);
  tbtnSave = command("tbtnSave", "Speichern nach Datei", QStyle::SP_DialogSaveButton, &TfrmGleisMatrix::tbtnSaveClick);
  ToolBar1->addSeparator();
  cboLayer = new QComboBox(this);
  cboLayer->addItems({U("Gleisbild"), U("Steuerung")});
  cboLayer->setFixedWidth(74 + 20);
  cboLayer->setToolTip(U("Auswahl Entwurfsebene"));
  ToolBar1->addWidget(cboLayer);
  connect(cboLayer, &QComboBox::currentIndexChanged, this, [this] { Guarded("cboLayerChange", [this] { cboLayerChange(); }); });
  ToolBar1->addSeparator();

  ToolGroup = new QActionGroup(this);
  ToolGroup->setExclusive(true);
  tbtnSele = AddTool("tbtnSele", U("Auswahl Spalte, Zeile"), GlyphToolIcon(U("↖")));
  tbtnSelRect = AddTool("tbtnSelRect", U("Auswahl mehrere per Rechteck (noch nicht fertig)"), GlyphToolIcon(U("[ ]")));
  tbtnSTProps = AddTool("tbtnSTProps", U("Eigenschaften Steuerelement bearbeiten"), GlyphToolIcon(U("Eig")));
  tbtnNewGG = AddTool("tbtnNewGG", U("Gleis Gerade"), ElementToolIcon(1));
  tbtnNewGE = AddTool("tbtnNewGE", U("Gleis Ende"), ElementToolIcon(2));
  tbtnNewBG = AddTool("tbtnNewBG", U("Gleis Bogen Groß"), ElementToolIcon(3));
  tbtnNewBK = AddTool("tbtnNewBK", U("Gleis Bogen Klein"), ElementToolIcon(4));
  tbtnNewK90 = AddTool("tbtnNewK90", U("Gleis Kreuzung 90 ´, niveaufrei"), ElementToolIcon(5));
  tbtnNewK45W = AddTool("tbtnNewK45W", U("Gleis Kreuzung 45 ´, niveaufrei"), ElementToolIcon(6));
  tbtnNewK45N = AddTool("tbtnNewK45N", QString(), ElementToolIcon(7));
  tbtnNewWL = AddTool("tbtnNewWL", U("Gleis, Weiche Links"), ElementToolIcon(8));
  tbtnNewWR = AddTool("tbtnNewWR", U("Gleis, Weiche Rechts"), ElementToolIcon(9));
  tbtnNewWY = AddTool("tbtnNewWY", U("Gleis, Y-Weiche"), ElementToolIcon(10));
  tbtnEL = AddTool("tbtnEL", U("Gleis, Fortsetzung per Luftlinie"), ElementToolIcon(11));
  tbtnLL = AddTool("tbtnLL", U("Luftlinie"), GlyphToolIcon(U("LL")));
  tbtnTrenner = AddTool("tbtnTrenner", U("Gleis-Trenner"), GlyphToolIcon(U("|◆|")));
  tbtnGLLabel = AddTool("tbtnGLLabel", U("Bezeichner Gleisabschnitt, Besetztmelder"), GlyphToolIcon(U("GA")));
  tbtnRegler = AddTool("tbtnRegler", U("Regler Geschwindigkeit / Richtung"), GlyphToolIcon(U("FR")));
  tbtnCBOLS = AddTool("tbtnCBOLS", U("Lichtschranke Auswahlbox Funktion"), GlyphToolIcon(U("LS")));
  tbtnWeicheBtn = AddTool("tbtnWeicheBtn", U("Taste Weiche Schalten"), GlyphToolIcon(U("WE")));
  tbtnEKU = AddTool("tbtnEKU", U("Taste Entkuppler"), GlyphToolIcon(U("EKU")));
  tbtnButtonON = AddTool("tbtnButtonON", U("Taste für Licht etc."), GlyphToolIcon(U("LA")));
  // The free-text tool is named "Statischer Text" but shows no hint.
  tbtnStaticText = AddTool("tbtnStaticText", U("Statischer Text"), GlyphToolIcon(U("Abc")));
  // widgetForAction can return null; the filter's parent is the button, so it is deleted along
  // with it.
  if (QWidget* button = ToolBar1->widgetForAction(tbtnStaticText)) button->installEventFilter(new NoToolTip(button));
  tbtnDEL = AddTool("tbtnDEL", U("Hau wech den Sch..."), style()->standardIcon(QStyle::SP_TrashIcon));
  // tbtnDEL is both a tool of the exclusive group and a button with its own handler.
  connect(tbtnDEL, &QAction::triggered, this, [this] { Guarded("tbtnDELClick", [this] { tbtnDELClick(); }); });
  tbtnSele->setChecked(true);
  tbtnSelRect->setVisible(false);

  cboRaster = new QComboBox(this);
  cboRaster->setEditable(true);
  cboRaster->setInsertPolicy(QComboBox::NoInsert);
  cboRaster->addItem(U("Kein Raster"));
  // Entries: 0 is "Kein Raster", then 16, 24, … 96, so index 3 is 32.
  for (int size = 16; size <= 96; size += 8) cboRaster->addItem(QString::number(size));
  cboRaster->setCurrentIndex(0);
  cboRaster->setFixedWidth(67 + 30);
  cboRaster->setToolTip(U("Raster Anzeige, Größe"));
  ToolBar2->addWidget(cboRaster);
  connect(cboRaster, &QComboBox::currentIndexChanged, this,
          [this] { Guarded("cboRasterChange", [this] { cboRasterChange(); }); });

  auto field = [this](const char* text, int width, const char* hint) {
    auto* edit = new QLineEdit(U(text), this);
    edit->setFixedWidth(width + 16);
    edit->setToolTip(U(hint));
    ToolBar2->addWidget(edit);
    // Return applies the value at once.
    connect(edit, &QLineEdit::returnPressed, this,
            [this, edit] { Guarded("edRastColRowKeyDown", [&] { edRastColRowKeyDown(edit); }); });
    // editingFinished also fires on Return while the field keeps focus; the focus test leaves that
    // case to returnPressed and applies the value here only when focus has left.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
      if (!edit->hasFocus()) Guarded("edRastColRowExit", [&] { edRastColRowExit(edit); });
    });
    return edit;
  };
  edRastCols = field("120", 40, "Max Spalten im Bild");
  edRastRows = field("30", 44, "Max. Zeilen im Bild");
  tbtnOptions = ToolBar2->addAction(GlyphToolIcon(U("...")), U("Diverse Einstellungen"));
  tbtnOptions->setToolTip(U("Diverse Einstellungen"));
  tbtnOptions->setVisible(false);
  connect(tbtnOptions, &QAction::triggered, this, [this] { Guarded("tbtnOptionsClick", [this] { tbtnOptionsClick(); }); });
}

void TfrmGleisMatrix::SetLayerToolsVisible(bool track_layer) {
  // The track layer shows these thirteen track tools and hides the eight control tools below;
  // selection and delete show on both layers, and the rectangle selection never shows.
  for (QAction* a : {tbtnNewGG, tbtnNewGE, tbtnNewBG, tbtnNewBK, tbtnNewK90, tbtnNewK45W, tbtnNewK45N, tbtnNewWL,
                     tbtnNewWR, tbtnNewWY, tbtnEL, tbtnLL, tbtnTrenner})
    a->setVisible(track_layer);
  for (QAction* a : {tbtnGLLabel, tbtnRegler, tbtnCBOLS, tbtnWeicheBtn, tbtnEKU, tbtnButtonON, tbtnSTProps,
                     tbtnStaticText})
    a->setVisible(!track_layer);
  tbtnSele->setVisible(true);
  tbtnDEL->setVisible(true);
  tbtnSelRect->setVisible(false);
}

void TfrmGleisMatrix::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // showEvent comes each time the window is shown; the flag is set before the call, so
  // FormActivate runs on the first show only.
  if (Activated) return;
  Activated = true;
  Guarded("FormActivate", [this] { FormActivate(); });
}

void TfrmGleisMatrix::FormActivate() {
  // Set here too, so a direct call also keeps the first show from running it again.
  Activated = true;
  {
    BusyScope busy(*this);
    // Index 3 is the "32" entry, matching the width set below; being busy keeps cboRasterChange
    // from running.
    cboRaster->setCurrentIndex(3);
  }
  // The program's own start value, taken without the checks of a user's choice.
  Matrix.Width = 32;
  raster_index_ = 3;
  Redraw();
  ModelName = "Modell1";
  ModelPath = AddPathDelim(program_folder_) + "Modell1";
  const std::string file = ModelPath + "/" + ModelName + ".INI";
  // The default model lies in folder "Modell1" beside the program; when its INI file is missing a
  // new model is created first, so the load always has a file.
  if (!FileExistsNoCase(file)) CreateModellFiles(ModelPath, ModelName);
  LoadModell(file);
}

void TfrmGleisMatrix::ShowModelStatus() {
  StatusPanels[2]->setText(QString::fromStdString(ModelName + " on " + ModelPath));
}

bool TfrmGleisMatrix::WithinScreens(std::int32_t cells, std::int32_t width) const {
  // The product is formed in 64 bits so large entries cannot overflow: at screen width 1024 the
  // limit is 4096 pixels, so 120 columns of 32 pass (3840) and 130 do not (4160).
  return static_cast<long long>(cells) * width <= static_cast<long long>(kPictureScreens) * screen_width_;
}

// Entry 0 is "Kein Raster"; any cell size shows the grid.
bool TfrmGleisMatrix::ShowGrid() const { return cboRaster->currentIndex() > 0; }

void TfrmGleisMatrix::Redraw() {
  // The painter is dropped and the lists' pointers cleared before RedrawDiagram replaces image_,
  // so nothing draws through a painter on the old image.
  Matrix.Canvas = nullptr;
  Matrix.Comps.Canvas = nullptr;
  canvas_.reset();
  RedrawDiagram(Matrix, image_, ShowGrid());
  ImageRect = {0, 0, image_.width(), image_.height()};
  // A null image gets no painter, and the lists keep a null canvas until the next redraw.
  if (!image_.isNull()) {
    canvas_ = std::make_unique<QPainter>(&image_);
    PrepareDiagramPainter(*canvas_);
    Matrix.Canvas = canvas_.get();
    Matrix.Comps.Canvas = canvas_.get();
    // The selected control keeps its frame, which the next click toggles off.
    if (Matrix.Comps.Selected) DrawSelection(*Matrix.Comps.Selected, canvas_.get());
    DrawMarks();
  }
  // Resets the view's size, which the new cell size or cell count may have changed.
  Image1->SetPicture(&image_);
}

// Drawing through canvas_ changes image_ directly; the view only needs a repaint.
void TfrmGleisMatrix::PictureChanged() { Image1->update(); }

void TfrmGleisMatrix::cboLayerChange() {
  // Set up during construction or by the code itself (busy): no effect.
  if (IsBusy()) return;
  BusyScope busy(*this);
  tbtnSele->setChecked(true);
  // The cell cursor and separator marker are moved off the picture and the band, selection and
  // drag are cleared, so no mark of one layer stays on the other.
  MoveCellCursor({-1, -1});
  SelectionBand = {-1, -1, -1, -1};
  SetSeparatorMarker({-1, -1, -1, -1});
  Matrix.Comps.Selected = nullptr;
  Dragging = false;
  const bool track = cboLayer->currentIndex() == 0;
  SetLayerToolsVisible(track);
  Image1->setToolTip(track ? U(kImageHint) : QString());
  // The properties window belongs to the control layer.
  if (track) PropsWindow->close();
  Redraw();
}

void TfrmGleisMatrix::cboRasterChange() {
  if (IsBusy()) return;
  const int index = cboRaster->currentIndex();
  if (index > 0) {
    // Text that does not parse gives 16, and sizes below 16 are raised to 16.
    const std::int32_t size = std::max(ParseIntDef(cboRaster->itemText(index).toStdString(), 16), 16);
    // The screen bounds the columns and rows as they are entered, not a later cell size; only a
    // picture beyond what memory allows is refused.
    if (!RasterValuesAllowed(size, Matrix.Cols, Matrix.Rows)) {
      {
        BusyScope busy(*this);
        // The entry in force is set back while busy, so this handler does not run again for it.
        cboRaster->setCurrentIndex(raster_index_);
      }
      ReportRefusedCellSize(size);
      return;
    }
    Matrix.Width = size;
  }
  // Entry 0 also becomes the entry in force; the cell size stays as it was and only the grid is
  // hidden.
  raster_index_ = index;
  Redraw();
}

void TfrmGleisMatrix::ReportRefusedCellSize(std::int32_t size) const {
  // In 64 bits: 120 × 30 cells at 96 give 11520 × 2880 = 33177600 pixels.
  const long long width = static_cast<long long>(Matrix.Cols) * size;
  const long long height = static_cast<long long>(Matrix.Rows) * size;
  const auto number = [](long long value) { return GermanGroupedNumber(value); };
  ShowError("Rastergröße " + number(size) + " abgelehnt: " + number(Matrix.Cols) + " × " + number(Matrix.Rows) +
                " Zellen ergäben ein Bild von " + number(width) + " × " + number(height) + " = " +
                number(width * height) + " Pixel, mehr als " + number(GLMMaxImagePixels) +
                " Pixel. Die Rastergröße bleibt " + number(Matrix.Width) + ".",
            mkWarning);
}

void TfrmGleisMatrix::edRastColRowKeyDown(QLineEdit* field) {
  if (IsBusy() || !field) return;
  // Text that does not parse gives 0, below both minimums, so the field is reset.
  const int n = ParseIntDef(field->text().toStdString(), 0);
  if (field == edRastCols) {
    // At least 10 columns or 3 rows, within four screen widths at the current cell size, and
    // within the memory bound; otherwise the field shows the value in force again. Worked case:
    // cell size 32, screen 1024, 200 columns give 6400 pixels, so the field shows 120 again. Rows
    // are also checked against the screen width.
    if (n >= 10 && WithinScreens(n, Matrix.Width) && RasterValuesAllowed(Matrix.Width, n, Matrix.Rows)) {
      Matrix.Cols = n;
      Redraw();
    } else {
      field->setText(QString::number(Matrix.Cols));
    }
  } else if (field == edRastRows) {
    if (n >= 3 && WithinScreens(n, Matrix.Width) && RasterValuesAllowed(Matrix.Width, Matrix.Cols, n)) {
      Matrix.Rows = n;
      Redraw();
    } else {
      field->setText(QString::number(Matrix.Rows));
    }
  }
}

void TfrmGleisMatrix::edRastColRowExit(QLineEdit* field) {
  // Leaving the field runs the same checks as Return.
  if (!IsBusy()) edRastColRowKeyDown(field);
}

void TfrmGleisMatrix::tbtnNewMatrixClick() {
  // The properties window lets go of its control before the page is deleted, then closes.
  PropsWindow->ShowComponent(nullptr);
  PropsWindow->close();
  // The marks are reset directly rather than taken off the picture, because Redraw below draws it
  // anew.
  CellCursor = {-1, -1};
  SelectionBand = {-1, -1, -1, -1};
  AirLinePending = false;
  AirLineBand = {-1, -1, -1, -1};
  Dragging = false;
  Matrix.DeletePage(-1);
  ShowModelStatus();
  Redraw();
}

void TfrmGleisMatrix::tbtnDELClick() {
  // On the control layer the click only closes the properties window; the tool stays checked in
  // the group.
  if (cboLayer->currentIndex() == 1) PropsWindow->close();
}

void TfrmGleisMatrix::tbtnCloseFormClick() { close(); }

void TfrmGleisMatrix::tbtnOptionsClick() { ShowMsg("Geplant: Dialog für diverse Einstellungen, Modellname, etc."); }

// Until a folder has been chosen, file dialogs open in the model's folder.
std::string TfrmGleisMatrix::DialogFolder() const { return dialog_folder_.empty() ? ModelPath : dialog_folder_; }

}  // namespace travon
