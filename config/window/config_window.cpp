/*
 * Builds and runs the configuration program's main window: a tree of interfaces and their cards, a
 * panel for each interface's port and bus settings, a test line for raw commands, and two log
 * panes. The window owns the track network, the dispatcher whose module list holds every interface
 * and card, and the card search and address change procedures. A nesting busy counter marks
 * stretches where the window changes its own controls, and the signal handlers return early while
 * it is set, so these changes are never taken as user input. Loading a model fills the list, makes
 * a hidden dialog for each card, probes the ports and rebuilds the tree; saving writes the model
 * header and the list in a single file replacement.
 */
#include "config/window/config_window.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include "bus/base_modul.h"
#include "bus/bus_master.h"
#include "bus/com_port.h"
#include "bus/moduls_list.h"
#include "bus/permission_advice.h"
#include "bus/rs485_ifc.h"
#include "bus/terminal_users.h"
#include "config/bus_ops/address_change.h"
#include "config/bus_ops/card_search.h"
#include "config/window/card_dialog.h"
#include "config/window/refusal_lines.h"
#include "core/conversions.h"
#include "core/date_time_format.h"
#include "core/dialogs.h"
#include "core/file_lookup.h"
#include "core/gui/tree_helpers.h"
#include "core/ini_file.h"
#include "core/file_replacement.h"
#include "core/model_folder.h"
#include "core/path_utils.h"
#include "core/track_network.h"
#include "dispatcher/dispatcher.h"

namespace travon {

namespace {

constexpr const char* kCaption = "TravonConfig.exe: 1.2.2.1 (01.01.2018 17:55:00) ";
// The placeholder that always takes index 0 of the port box when it is filled.
constexpr const char* kNoPort = "-KEIN-";
constexpr const char* kOpenFilter = "Layoutfiles (*.ini *.INI);;Alle Files (*)";
// The highest bus address the card search tries; SearchModules uses the developer value instead
// when DevEnvironmentPresent() holds.
constexpr int kLastSearchAddress = 255;
constexpr int kLastSearchAddressDeveloper = 121;

// String conversions used throughout the window; both directions go through UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// Only the "Hinweis" column can be edited.
class HinweisDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Returning no editor keeps every other column read-only, even though RefreshNode marks each
    // node editable.
    if (index.column() != TfrmQuarnelConfig::colHinweis) return nullptr;
    return QStyledItemDelegate::createEditor(parent, option, index);
  }
};

// The node pictures: 0 interface, 1 any card, 2 port expansion, 3 throttle card, 4 switch card.
QPixmap NodeImage(int index) {
  // Drawn at run time on a transparent 16x16 pixmap; any index not listed here, 1 included, gets
  // the grey square.
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(Qt::black);
  switch (index) {
    case 0:
      p.setBrush(QColor(0, 0, 160));
      p.drawRect(1, 3, 13, 9);
      p.drawLine(4, 13, 11, 13);
      break;
    case 2:
      p.setBrush(QColor(0, 128, 128));
      p.drawRect(2, 2, 11, 11);
      break;
    case 3:
      p.setBrush(QColor(200, 100, 0));
      p.drawEllipse(2, 2, 11, 11);
      break;
    case 4:
      p.setBrush(QColor(0, 140, 0));
      p.drawRect(2, 2, 11, 11);
      p.drawLine(2, 7, 13, 7);
      break;
    default:
      p.setBrush(Qt::lightGray);
      p.drawRect(2, 2, 11, 11);
      break;
  }
  return pixmap;
}

// The state pictures: 0 off, 2 connected or active.
QColor StateColour(int index) { return index == 2 ? QColor(0, 200, 0) : QColor(160, 160, 160); }

// Puts a 6-pixel state dot on the left and the 16x16 node picture at x 8, which gives the 24x16
// icon size the tree is set to.
QIcon NodeIcon(int image, int state) {
  QPixmap pixmap(24, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(Qt::black);
  p.setBrush(StateColour(state));
  p.drawEllipse(0, 5, 6, 6);
  p.drawPixmap(8, 0, NodeImage(image));
  return QIcon(pixmap);
}

int CardImage(const TBaseModul& card) {
  // The class name is compared exactly, case included.
  const std::string name = card.ClassName();
  if (name == "TIFCPorts") return 2;
  if (name == "TDun01") return 3;
  if (name == "TVex01" || name == "TVex02") return 4;
  return 1;
}

// Selects the item with this text; the fallback index when there is none. Returns the index.
int SelectText(QComboBox* box, const std::string& text, int fallback) {
  // Without a match the fallback is selected instead; for example, a baud rate of 4800 selects
  // item 0, which is "9600".
  int index = box->findText(Q(text), Qt::MatchExactly);
  if (index < 0) index = fallback;
  box->setCurrentIndex(index);
  return index;
}

// Runs a handler so that no exception leaves it into the event loop: it is reported instead.
template <typename Handler>
void Guarded(const char* name, Handler&& handler) {
  RunReportingErrors(std::string("TfrmQuarnelConfig.") + name, std::forward<Handler>(handler));
}

// Why a port did not open, in words an operator can act on.
std::string PortProblem(const std::string& port, const SerialPortFolders& folders) {
  const std::string path = SerialDevicePath(port);
  // Causes are checked from the plainest down: a missing device node, then missing read or write
  // rights, then an open that fails.
  if (::access(path.c_str(), F_OK) != 0) {
    return "Die Schnittstelle " + port + " gibt es nicht. Ist der Adapter eingesteckt?";
  }
  struct stat device {};
  // stat supplies the device data for the permission advice; if stat fails, the check goes on to
  // trying the open.
  if (::access(path.c_str(), R_OK | W_OK) != 0 && ::stat(path.c_str(), &device) == 0) {
    // One refusal is passed in, and its line is the first one returned.
    return PermissionRefusalLines({{port, device.st_rdev, PermissionAdvice(device)}}).front();
  }
  std::string why;
  const int fd = OpenUnusedTerminal(path, TerminalUsers(folders), why);
  // The descriptor only probes whether the open succeeds, and is closed at once.
  if (fd >= 0) ::close(fd);
  if (fd < 0 && !why.empty()) return "Die Schnittstelle " + port + " lässt sich nicht öffnen: " + why + ".";
  // Reached when the open failed without giving a reason, or when the probe succeeds although the
  // interface did not become active.
  return "Die Schnittstelle " + port + " lässt sich nicht öffnen; ein anderes Programm benutzt sie wohl.";
}

QLabel* PanelLabel(QWidget* parent, int width) {
  auto* label = new QLabel(parent);
  // A width of 0 leaves the label free to stretch; the third status panel uses this.
  if (width > 0) label->setFixedWidth(width);
  return label;
}

}  // namespace

TfrmQuarnelConfig::TfrmQuarnelConfig(DialogMaker dialog_maker)
    : ProgramFolder(BesideProgramFolder()),
      dialog_maker_(std::move(dialog_maker)),
      error_hook_(this, [this](const std::string& message, std::uint8_t kind) { LogHook(message, kind); }),
      self_(std::make_shared<TfrmQuarnelConfig*>(this)) {
  setObjectName("frmQuarnelConfig");
  setWindowTitle(kCaption);
  resize(800, 530);
  BuildControls();
  BuildMenus();
  Memo1->clear();
  Memo2->clear();
  gleis_netz_ = std::make_unique<TGleisNetz>();
  dispatcher_ = std::make_unique<TBDispatcher>(this);
  dispatcher_->GleisNetz = gleis_netz_.get();
  // Both bus procedures get the window through its ProcedureWindow side.
  search_ = std::make_unique<TCardSearch>(static_cast<ProcedureWindow&>(*this));
  address_change_ = std::make_unique<TAddressChange>(static_cast<ProcedureWindow&>(*this));
  const bool developer = DevEnvironmentPresent();
  // Adding modules and the Test button are developer tools; FormActivate checks this again on each
  // activation.
  mnuModulAdd->setVisible(developer);
  btnTest->setVisible(developer);
}

TfrmQuarnelConfig::~TfrmQuarnelConfig() {
  // Cut first, so a reply that arrives while the list is being cleared finds no window and is
  // dropped.
  self_.reset();
  // Clearing may throw, and no exception may leave a destructor, so any error is swallowed here.
  try {
    ModuleList().Clear();
  } catch (...) {
  }
  // A QPointer turns null once its dialog has been deleted, and deleting a null pointer does
  // nothing, so only dialogs still alive are freed.
  for (const QPointer<TCardDialog>& dialog : dialogs_) delete dialog.data();
  while (wait_cursors_ > 0) SetWaitCursor(false);
}

void TfrmQuarnelConfig::BuildControls() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(2, 2, 2, 2);

  auto* descr = new QWidget(central);
  descr->setObjectName("PanelDescr");
  auto* descr_layout = new QHBoxLayout(descr);
  descr_layout->setContentsMargins(0, 0, 0, 0);
  edCaption = new QLineEdit("Modell1", descr);
  edCaption->setObjectName("edCaption");
  edDescr = new QLineEdit("Meine Modellbahn ", descr);
  edDescr->setObjectName("edDescr");
  descr_layout->addWidget(new QLabel("Modell: ", descr));
  descr_layout->addWidget(edCaption, 1);
  descr_layout->addWidget(new QLabel("Beschr.: ", descr));
  descr_layout->addWidget(edDescr, 2);
  layout->addWidget(descr);

  auto* upper = new QWidget(central);
  auto* upper_layout = new QHBoxLayout(upper);
  upper_layout->setContentsMargins(0, 0, 0, 0);
  VSTModuls = new QTreeWidget(upper);
  VSTModuls->setObjectName("VSTModuls");
  VSTModuls->setColumnCount(ColumnCount);
  // The six headers follow the order in which RefreshNode fills its texts: name, state, address,
  // firmware, caption, Hinweis.
  VSTModuls->setHeaderLabels({"IFC/Modul", "Status", "Adr.", "Firmware", "Bezeichnung", "Hinweis"});
  const int widths[ColumnCount] = {140, 48, 32, 80, 180, 300};
  for (int c = 0; c < ColumnCount; ++c) VSTModuls->setColumnWidth(c, widths[c]);
  VSTModuls->setSelectionBehavior(QAbstractItemView::SelectRows);
  VSTModuls->setSelectionMode(QAbstractItemView::SingleSelection);
  // Editing starts on a click on the row that is already selected, or on the edit key; the
  // delegate then limits it to the Hinweis column.
  VSTModuls->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  VSTModuls->setItemDelegate(new HinweisDelegate(VSTModuls));
  VSTModuls->setIconSize(QSize(24, 16));
  VSTModuls->setContextMenuPolicy(Qt::CustomContextMenu);
  upper_layout->addWidget(VSTModuls, 1);

  auto* right = new QWidget(upper);
  auto* right_layout = new QVBoxLayout(right);
  right_layout->setContentsMargins(0, 0, 0, 0);
  gbxInterface = new QGroupBox(" Interface ", right);
  gbxInterface->setObjectName("gbxInterface");
  auto* ifc_layout = new QGridLayout(gbxInterface);
  lblIFC = new QLabel(gbxInterface);
  lblIFC->setObjectName("lblIFC");
  // Port names are long on Linux; the drop-down list is as wide as its longest one (FillPortList).
  cboPort = new PortSelector(gbxInterface);
  cboPort->setObjectName("cboPort");
  cboBaud = new QComboBox(gbxInterface);
  cboBaud->setObjectName("cboBaud");
  // These texts are parsed back into numbers in IFCDataChange, ConnectInterface and ShowInterface,
  // so they must stay plain integers.
  cboBaud->addItems({"9600", "19200"});
  cboTimeOut = new QComboBox(gbxInterface);
  cboTimeOut->setObjectName("cboTimeOut");
  cboTimeOut->addItems({"100", "200", "300", "400", "500", "600", "800", "1000", "1500", "20000"});
  // Index 1 is "200", which matches the fallback used when a timeout text does not parse.
  cboTimeOut->setCurrentIndex(1);
  cboPollPrior = new QComboBox(gbxInterface);
  cboPollPrior->setObjectName("cboPollPrior");
  cboPollPrior->addItems({"1", "2", "5", "10", "20", "50", "100"});
  // Index 3 is "10", which matches the poll priority fallback of 10.
  cboPollPrior->setCurrentIndex(3);
  chbConnect = new QCheckBox("Connect", gbxInterface);
  chbConnect->setObjectName("chbConnect");
  chbIFCEnabled = new QCheckBox("verfügbar", gbxInterface);
  chbIFCEnabled->setObjectName("chbIFCEnabled");
  // Kept hidden, although UpdateControls still sets its checked and enabled state.
  chbIFCEnabled->setVisible(false);
  ifc_layout->addWidget(lblIFC, 0, 0, 1, 2);
  ifc_layout->addWidget(new QLabel("COM", gbxInterface), 1, 0);
  ifc_layout->addWidget(cboPort, 1, 1);
  ifc_layout->addWidget(new QLabel("Baud", gbxInterface), 2, 0);
  ifc_layout->addWidget(cboBaud, 2, 1);
  ifc_layout->addWidget(new QLabel("Time Out", gbxInterface), 3, 0);
  ifc_layout->addWidget(cboTimeOut, 3, 1);
  ifc_layout->addWidget(new QLabel("Poll. Priority", gbxInterface), 4, 0);
  ifc_layout->addWidget(cboPollPrior, 4, 1);
  ifc_layout->addWidget(chbConnect, 5, 0);
  ifc_layout->addWidget(chbIFCEnabled, 5, 1);
  right_layout->addWidget(gbxInterface);

  gbxTest = new QGroupBox(" Test ", right);
  gbxTest->setObjectName("gbxTest");
  auto* test_layout = new QGridLayout(gbxTest);
  edSenden = new QLineEdit("?30020000", gbxTest);
  edSenden->setObjectName("edSenden");
  // The window filters the edit's key releases so that Enter sends the command (see eventFilter).
  edSenden->installEventFilter(this);
  btnSenden = new QPushButton("Send", gbxTest);
  btnSenden->setObjectName("btnSenden");
  edLoopCount = new QSpinBox(gbxTest);  // the edit with its up-down spinner
  edLoopCount->setObjectName("edLoopCount");
  edLoopCount->setMinimum(1);
  edLoopCount->setMaximum(9999);
  edLoopCount->setValue(1);
  test_layout->addWidget(edSenden, 0, 0, 1, 2);
  test_layout->addWidget(btnSenden, 0, 2);
  test_layout->addWidget(edLoopCount, 1, 0);
  test_layout->addWidget(new QLabel("mal", gbxTest), 1, 1);
  right_layout->addWidget(gbxTest);
  right_layout->addStretch(1);
  upper_layout->addWidget(right);

  auto* memos = new QWidget(central);
  memos->setObjectName("PanelMemos");
  auto* memo_layout = new QHBoxLayout(memos);
  memo_layout->setContentsMargins(0, 0, 0, 0);
  Memo1 = new QPlainTextEdit(memos);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo2 = new QPlainTextEdit(memos);
  Memo2->setObjectName("Memo2");
  Memo2->setReadOnly(true);
  Button2 = new QPushButton("X", memos);
  Button2->setObjectName("Button2");
  Button2->setFixedWidth(24);
  memo_layout->addWidget(Memo1, 1);
  memo_layout->addWidget(Memo2, 1);
  memo_layout->addWidget(Button2, 0, Qt::AlignTop);

  auto* splitter = new QSplitter(Qt::Vertical, central);
  splitter->addWidget(upper);
  splitter->addWidget(memos);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 1);
  layout->addWidget(splitter, 1);
  setCentralWidget(central);

  // Panel 0 is 120 pixels wide, panel 1 (bus replies) is 200, and panel 2 stretches and shows the
  // model's path.
  StatusPanels = {PanelLabel(this, 120), PanelLabel(this, 200), PanelLabel(this, 0)};
  for (int i = 0; i < 3; ++i) {
    StatusPanels[static_cast<std::size_t>(i)]->setObjectName(QString("StatusPanel%1").arg(i));
    statusBar()->addWidget(StatusPanels[static_cast<std::size_t>(i)], i == 2 ? 1 : 0);
  }

  // All four combo boxes share IFCDataChange, which tells them apart by the box it is given.
  connect(cboBaud, &QComboBox::currentIndexChanged, this,
          [this] { Guarded("IFCDataChange", [this] { IFCDataChange(cboBaud); }); });
  connect(cboPort, &QComboBox::currentIndexChanged, this,
          [this] { Guarded("IFCDataChange", [this] { IFCDataChange(cboPort); }); });
  connect(cboTimeOut, &QComboBox::currentIndexChanged, this,
          [this] { Guarded("IFCDataChange", [this] { IFCDataChange(cboTimeOut); }); });
  connect(cboPollPrior, &QComboBox::currentIndexChanged, this,
          [this] { Guarded("IFCDataChange", [this] { IFCDataChange(cboPollPrior); }); });
  // clicked rather than toggled: only user clicks reach the handler, not the setChecked calls in
  // ShowInterface and ConnectInterface.
  connect(chbConnect, &QCheckBox::clicked, this, [this] { Guarded("chbConnectClick", [this] { chbConnectClick(); }); });
  connect(chbIFCEnabled, &QCheckBox::clicked, this,
          [this] { Guarded("chbIFCEnabledClick", [this] { chbIFCEnabledClick(); }); });
  connect(btnSenden, &QPushButton::clicked, this, [this] { Guarded("btnSendenClick", [this] { btnSendenClick(); }); });
  connect(Button2, &QPushButton::clicked, this, [this] { Guarded("Button2Click", [this] { Button2Click(); }); });
  // currentItemChanged also fires while the tree is cleared and rebuilt; VSTModulsChange ignores
  // it while the window is busy.
  connect(VSTModuls, &QTreeWidget::currentItemChanged, this,
          [this] { Guarded("VSTModulsChange", [this] { VSTModulsChange(); }); });
  connect(VSTModuls, &QTreeWidget::itemDoubleClicked, this,
          [this] { Guarded("VSTModulsDblClick", [this] { VSTModulsDblClick(); }); });
  connect(VSTModuls, &QTreeWidget::itemChanged, this,
          [this](QTreeWidgetItem* node, int column) {
            Guarded("VSTModulsNewText", [&] { VSTModulsNewText(node, column); });
          });
  connect(VSTModuls, &QTreeWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { PopupMenu1->popup(VSTModuls->viewport()->mapToGlobal(pos)); });
}

void TfrmQuarnelConfig::BuildMenus() {
  // Makes a named action whose trigger runs the handler through Guarded under the action's own
  // name, so an error report names the menu entry.
  const auto action = [this](const char* name, const QString& text, const QString& hint, auto handler) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    if (!hint.isEmpty()) a->setToolTip(hint);
    // name is always a string literal here, so the captured pointer stays valid for the action's
    // whole life.
    connect(a, &QAction::triggered, this, [name, handler] { Guarded(name, handler); });
    return a;
  };
  const auto icon = [this](QStyle::StandardPixmap pixmap) { return style()->standardIcon(pixmap); };

  QMenu* datei = menuBar()->addMenu("Datei");
  datei->addAction(action("mnuOeffnen", "Öffnen", "", [this] { tbtnLoadFromFileClick(); }));
  datei->addAction(action("mnuSpeichern", "Speichern", "", [this] { tbtnSaveToFileClick(); }));
  datei->addSeparator();
  datei->addAction(action("mnuBeenden1", "Beenden", "", [this] { close(); }));

  // The same three actions are used in both the Module menu and the context menu, so a change to
  // one of them shows in both.
  QAction* eigenschaften = action("mnuModulEigenschaften", "Modul Eigenschaften", "", [this] { VSTModulsDblClick(); });
  QAction* suchen = action("ModuleSuchen1", "Module suchen", "", [this] { tbtnSuchenClick(); });
  QAction* entfernen = action("mnuModulEntfernen", "Modul Entfernen", "", [this] { tbtnModulDELClick(); });
  // Kept as a member because FormActivate shows or hides it on each activation.
  mnuModulAdd = action("mnuModulAdd", "(Modul hinzufügen)", "", [this] { mnuModulAddClick(); });
  QMenu* module = menuBar()->addMenu("Module");
  module->addAction(eigenschaften);
  module->addAction(suchen);
  module->addAction(entfernen);
  module->addAction(mnuModulAdd);

  popModulAdrAend = action("popModulAdrAend", "Modul Adresse ändern", "", [this] { popModulAdrAendClick(); });
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  PopupMenu1->addAction(eigenschaften);
  PopupMenu1->addAction(suchen);
  PopupMenu1->addAction(entfernen);
  PopupMenu1->addAction(popModulAdrAend);

  ToolBar1 = addToolBar("ToolBar1");
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setMovable(false);
  tbtnExit = action("tbtnExit", "Exit", "Exit", [this] { close(); });
  tbtnExit->setIcon(icon(QStyle::SP_DialogCloseButton));
  tbtnLoadFromFile = action("tbtnLoadFromFile", "Öffnen", "Modell Öffnen", [this] { tbtnLoadFromFileClick(); });
  tbtnLoadFromFile->setIcon(icon(QStyle::SP_DialogOpenButton));
  tbtnSaveToFile = action("tbtnSaveToFile", "Speichern", "Modell Speichern", [this] { tbtnSaveToFileClick(); });
  tbtnSaveToFile->setIcon(icon(QStyle::SP_DialogSaveButton));
  tbtnIFCNeu = action("tbtnIFCNeu", "Neu", "Neues Interface", [this] { tbtnIFCNeuClick(); });
  tbtnIFCNeu->setIcon(icon(QStyle::SP_FileDialogNewFolder));
  tbtnSuchen = action("tbtnSuchen", "Suchen", "Module zum Interrface ermitteln", [this] { tbtnSuchenClick(); });
  tbtnSuchen->setIcon(icon(QStyle::SP_FileDialogContentsView));
  tbtnModulDEL = action("tbtnModulDEL", "Entfernen", "Interrface/Modul entfernen", [this] { tbtnModulDELClick(); });
  tbtnModulDEL->setIcon(icon(QStyle::SP_TrashIcon));
  btnTest = action("btnTest", "Test", "(Test, Add div. Module)", [this] { btnTestClick(); });
  for (QAction* a : {tbtnExit, tbtnLoadFromFile, tbtnSaveToFile, tbtnIFCNeu, tbtnSuchen, tbtnModulDEL}) {
    ToolBar1->addAction(a);
  }
  ToolBar1->addSeparator();
  // Placed after a separator; the constructor and FormActivate hide it outside developer mode.
  ToolBar1->addAction(btnTest);
}

// The module list belongs to the dispatcher made in the constructor.
TModulsList& TfrmQuarnelConfig::ModuleList() { return *dispatcher_->ModulsList; }

// ---------------------------------------------------------------- start, activation, ports

bool TfrmQuarnelConfig::event(QEvent* event) {
  // The base class still gets the event after FormActivate has returned or thrown a
  // std::exception.
  if (event->type() == QEvent::WindowActivate) {
    try {
      FormActivate();
    } catch (const std::exception& e) {
      ShowError(std::string("TfrmQuarnelConfig.FormActivate: ") + e.what(), mkError);
    }
  }
  return QMainWindow::event(event);
}

void TfrmQuarnelConfig::FormActivate() {
  // Developer mode is asked anew: the switch file may have come or gone.
  const bool developer = DevEnvironmentPresent();
  mnuModulAdd->setVisible(developer);
  btnTest->setVisible(developer);
  // Later activations only refresh the tree nodes, and not while a procedure, rebuild or load
  // holds the busy count.
  if (FirstActivated) {
    if (!IsBusy()) RefreshAllNodes();
    return;
  }
  FirstActivated = true;
  ModelName = "Modell1";
  // The first activation opens the default model "Modell1" beside the program, creating its files
  // first when its INI file is missing.
  ModelPath = AddPathDelim(ProgramFolder) + ModelName;
  const std::string ini_name = AddPathDelim(ModelPath) + ModelName + ".INI";
  if (!FileExistsNoCase(ini_name)) CreateModellFiles(ModelPath, ModelName);
  LoadModell(ini_name);
  // A count of 1 or less means only the "-KEIN-" placeholder is there: no port was found or could
  // be used.
  if (cboPort->count() <= 1) ShowMsg("kein Serielles Port vorhanden!");
  // An empty model still gets one interface, so the panel has something to show.
  if (ModuleList().InterfaceCount() == 0) NewInterface();
  ShowInterface(SelectedInterface());
  UpdateControls();
}

void TfrmQuarnelConfig::FillPortList() {
  std::vector<std::string> ports;
  std::vector<PermissionRefusal> machine_refused;
  const TerminalUsers users(PortFolders);  // one look at the processes serves the whole list
  EnumSerialPorts(&ports, PortFolders, users, &machine_refused);
  // The model's own ports that open as terminals (a by-id path, the card simulator's link). One
  // that another program uses is left out, and the log pane says which program that is.
  std::vector<std::string> refused;
  // Ports left out because the user may not open them: the model's own by their names in the
  // model, then the machine's other devices. The log pane says why, once for each advice.
  std::vector<PermissionRefusal> no_permission;
  for (int i = 0; i < ModuleList().InterfaceCount(); ++i) {
    const std::string port = ModuleList().GetInterface(i)->GetCom();
    // Skips interfaces without a port, and ports already listed or already refused, so each port
    // is probed at most once.
    if (port.empty() || std::find(ports.begin(), ports.end(), port) != ports.end() ||
        std::find(refused.begin(), refused.end(), port) != refused.end()) {
      continue;
    }
    const std::string path = SerialDevicePath(port);
    std::string why;
    std::optional<PermissionRefusal> permission;
    // A successful probe only shows that the port opens; the port is closed at once and added to
    // the list.
    if (const int fd = OpenUnusedTerminal(path, users, why, permission); fd >= 0) {
      ::close(fd);
      ports.push_back(port);
      continue;
    }
    refused.push_back(port);
    if (permission) {
      permission->Port = port;
      AddRefusalOnce(no_permission, std::move(*permission));
      continue;
    }
    // The refusal of a port in use names the port and its user; any other reason is the system's,
    // as the control program reports it.
    struct stat device {};
    if (::stat(path.c_str(), &device) == 0 && !users.UseOf(device.st_rdev).empty()) {
      ShowError(why, mkError);
    } else {
      ShowError("Die Schnittstelle " + port + " lässt sich nicht öffnen: " + why + ".", mkError);
    }
  }
  for (PermissionRefusal& refusal : machine_refused) AddRefusalOnce(no_permission, std::move(refusal));
  for (const std::string& line : PermissionRefusalLines(no_permission)) ShowError(line, mkError);
  QStringList names{kNoPort};
  for (const std::string& port : ports) names.append(Q(port));
  // Counted as busy, so the index change caused by refilling the box does not reach IFCDataChange
  // and change the selected interface's port.
  BeginBusy();
  ShowPortNames(*cboPort, names);
  EndBusy();
}

void TfrmQuarnelConfig::LogHook(const std::string& message, std::uint8_t kind) {
  // Errors get a local time stamp in front of them; other kinds are written as they are. Both go
  // to Memo1.
  if (kind == mkError) {
    Memo1->appendPlainText(Q(DateTimeToStr(LocalTime(std::chrono::system_clock::now())) + "| " + message));
  } else {
    Memo1->appendPlainText(Q(message));
  }
}

// ---------------------------------------------------------------- interface panel

void TfrmQuarnelConfig::ShowInterface(TRS485IFC* ifc) {
  // Busy while the boxes are set, so their index changes do not come back through IFCDataChange.
  BeginBusy();
  try {
    if (ifc == nullptr) {
      lblIFC->clear();
      chbConnect->setChecked(false);
      gbxInterface->setEnabled(false);
      gbxTest->setEnabled(false);
    } else {
      gbxInterface->setEnabled(true);
      gbxTest->setEnabled(true);
      lblIFC->setText(Q("IFC(" + IntToStr(ifc->GetIFCNr()) + ") "));
      SelectText(cboBaud, IntToStr(ifc->GetBaud()), 0);
      SelectText(cboPort, ifc->GetCom(), 0);
      // The value is shown, then read back from the box: a timeout of 250 is not in the list, so
      // "200" is selected and the bus master is set to 200.
      SelectText(cboTimeOut, IntToStr(ifc->BusMaster->Timeout.load()), 1);
      ifc->BusMaster->Timeout = static_cast<std::uint32_t>(ParseIntDef(S(cboTimeOut->currentText()), 200));
      // In the same way, a poll priority that is not in the list becomes 10.
      SelectText(cboPollPrior, IntToStr(ifc->BusMaster->GetPollPriority()), 3);
      ifc->BusMaster->SetPollPriority(ParseIntDef(S(cboPollPrior->currentText()), 10));
      chbConnect->setChecked(ifc->GetActive());
    }
  } catch (const std::exception& e) {
    ShowError(std::string("TfrmQuarnelConfig.ShowInterface: ") + e.what(), mkError);
  }
  EndBusy();
  UpdateControls();
}

void TfrmQuarnelConfig::UpdateControls() {
  TRS485IFC* ifc = SelectedInterface();
  if (ifc != nullptr) {
    const bool connected = ifc->GetActive();
    // Connecting needs a real port, not the "-KEIN-" entry at index 0.
    chbConnect->setEnabled(cboPort->currentIndex() > 0);
    // The settings are locked while connected, because a change through IFCDataChange takes the
    // interface off the bus.
    for (QComboBox* box : {cboBaud, cboPort, cboTimeOut, cboPollPrior}) box->setEnabled(!connected);
    edSenden->setEnabled(connected);
    btnSenden->setEnabled(connected);
    chbIFCEnabled->setEnabled(true);
    BeginBusy();
    chbIFCEnabled->setChecked(ifc->GetEnabled());
    EndBusy();
  } else {
    for (QComboBox* box : {cboBaud, cboPort, cboTimeOut, cboPollPrior}) box->setEnabled(false);
    edSenden->setEnabled(false);
    btnSenden->setEnabled(false);
    chbIFCEnabled->setEnabled(false);
  }
  StatusPanels[2]->setText(Q(AddPathDelim(ModelPath) + ModelName));
}

void TfrmQuarnelConfig::IFCDataChange(QComboBox* changed) {
  TRS485IFC* ifc = SelectedInterface();
  // Ignores changes the window makes itself while busy, and any change when no interface is
  // selected.
  if (IsBusy() || ifc == nullptr) return;
  BeginBusy();
  try {
    // Every change first takes the interface off the bus; the user reconnects with the new
    // setting.
    ifc->SetActive(false);
    const std::string text = S(changed->currentText());
    if (changed == cboBaud) {
      // Texts that do not parse fall back to 9600 baud, a timeout of 200, or a poll priority of
      // 10.
      ifc->SetBaud(static_cast<std::uint32_t>(ParseIntDef(text, 9600)));
    } else if (changed == cboPort) {
      ifc->SetCom(text);
    } else if (changed == cboTimeOut) {
      ifc->BusMaster->Timeout = static_cast<std::uint32_t>(ParseIntDef(text, 200));
    } else if (changed == cboPollPrior) {
      ifc->BusMaster->SetPollPriority(ParseIntDef(text, 10));
    }
  } catch (const std::exception& e) {
    ShowError(std::string("TfrmQuarnelConfig.IFCDataChange: ") + e.what(), mkError);
  }
  EndBusy();
  // Shows the interface again, so the panel reflects the values it now holds and Connect appears
  // unchecked.
  ShowInterface(SelectedInterface());
  UpdateControls();
}

void TfrmQuarnelConfig::chbConnectClick() {
  if (IsBusy()) return;
  ConnectInterface(chbConnect->isChecked());
}

void TfrmQuarnelConfig::ConnectInterface(bool connect) {
  BeginBusy();
  // Tree painting is held off while the interface restarts and its node is refreshed.
  VSTModuls->setUpdatesEnabled(false);
  TRS485IFC* ifc = SelectedInterface();
  if (ifc != nullptr) {
    try {
      // Closes first in every case, so a reconnect reopens with the current panel settings and an
      // unchecked box only closes.
      ifc->SetActive(false);
      if (connect) {
        ifc->SetBaud(static_cast<std::uint32_t>(ParseIntDef(S(cboBaud->currentText()), 9600)));
        ifc->SetCom(S(cboPort->currentText()));
        ifc->BusMaster->Port.Folders = PortFolders;  // the open takes the look the list took
        ifc->SetActive(true);
        // A failed open shows as GetActive staying false; PortProblem then probes the port to tell
        // the user why.
        if (!ifc->GetActive()) ShowMsg(PortProblem(ifc->GetCom(), PortFolders));
      }
    } catch (const std::exception& e) {
      ShowMsg(e.what());
    }
  }
  // The box shows the real state, so a connect that failed unchecks it again.
  chbConnect->setChecked(ifc != nullptr && ifc->GetActive());
  // Refreshes the interface's node so its state dot turns green or grey.
  if (ifc != nullptr) RefreshNode(VstFindNode(VSTModuls, ModuleList().FindInterfaceItem(ifc)));
  VSTModuls->setUpdatesEnabled(true);
  EndBusy();
  ShowInterface(SelectedInterface());
  UpdateControls();
}

void TfrmQuarnelConfig::chbIFCEnabledClick() {
  TRS485IFC* ifc = SelectedInterface();
  if (IsBusy() || ifc == nullptr) return;
  try {
    ifc->SetEnabled(chbIFCEnabled->isChecked());
  } catch (const std::exception& e) {
    ShowError(std::string("TfrmQuarnelConfig.chbIFCEnabledClick: ") + e.what(), mkError);
  }
  UpdateControls();
}

// Line ends are removed so that a bus reply fits the one-line panel.
void TfrmQuarnelConfig::BusStatusText(const std::string& text) { StatusPanels[1]->setText(Q(WithoutLineEnds(text))); }

void TfrmQuarnelConfig::btnSendenClick() {
  TRS485IFC* ifc = SelectedInterface();
  if (ifc == nullptr) return;
  // The reply callback holds only a weak pointer: a reply after the window is gone finds it
  // expired and is dropped.
  const std::weak_ptr<TfrmQuarnelConfig*> weak = self_;
  // The request and its reply reach TestSendReply together and are logged as one line in Memo2.
  ifc->AddCommand(S(edSenden->text()), [weak](const std::string& request, const std::string& reply) {
    if (const auto window = weak.lock()) (*window)->TestSendReply(request, reply);
  });
}

void TfrmQuarnelConfig::TestSendReply(const std::string& request, const std::string& reply) {
  Memo2->appendPlainText(Q(request + " --> " + WithoutLineEnds(reply)));
}

bool TfrmQuarnelConfig::eventFilter(QObject* watched, QEvent* event) {
  // Reacts to the key release, so the key press still reaches the edit and the event is not
  // consumed; both Return and keypad Enter send.
  if (watched == edSenden && event->type() == QEvent::KeyRelease) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) btnSendenClick();
  }
  return QMainWindow::eventFilter(watched, event);
}

void TfrmQuarnelConfig::Button2Click() {
  Memo1->clear();
  Memo2->clear();
}

// ---------------------------------------------------------------- busy counter, cursor, panels

void TfrmQuarnelConfig::BeginBusy() { ++BusyCount; }

// Never goes below zero, so an extra EndBusy leaves the count at 0.
void TfrmQuarnelConfig::EndBusy() {
  if (BusyCount > 0) --BusyCount;
}

// Qt's override cursors stack; wait_cursors_ counts this window's pushes, so the destructor can
// pop exactly those.
void TfrmQuarnelConfig::SetWaitCursor(bool on) {
  if (on) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++wait_cursors_;
  } else if (wait_cursors_ > 0) {
    QApplication::restoreOverrideCursor();
    --wait_cursors_;
  }
}

void TfrmQuarnelConfig::SetStatusText(int panel, const std::string& text) {
  if (panel < 0 || panel > 2) return;
  QLabel* label = StatusPanels[static_cast<std::size_t>(panel)];
  label->setText(Q(text));
  // repaint rather than update: the text shows at once, even while a long step afterwards blocks
  // the event loop, as in closeEvent's shutdown.
  label->repaint();
}

void TfrmQuarnelConfig::AddLogLine(const std::string& line) { Memo1->appendPlainText(Q(line)); }
void TfrmQuarnelConfig::AddReplyLine(const std::string& line) { Memo2->appendPlainText(Q(line)); }
void TfrmQuarnelConfig::ClearReplyLines() { Memo2->clear(); }

// ---------------------------------------------------------------- tree

TModulsItem* TfrmQuarnelConfig::SelectedItem() const {
  // The object behind a focused node is the TModulsItem that RebuildTree attached with VstAddNode.
  return static_cast<TModulsItem*>(VstFocusedObject(VSTModuls));
}

TRS485IFC* TfrmQuarnelConfig::SelectedInterface() const {
  TModulsItem* item = SelectedItem();
  return item == nullptr ? nullptr : item->Interface;
}

void TfrmQuarnelConfig::RebuildTree() {
  BeginBusy();
  // The focused entry is remembered by its address before clear() drops the nodes.
  const void* focused = VstFocusedObject(VSTModuls);
  VSTModuls->setUpdatesEnabled(false);
  VSTModuls->clear();
  TModulsList& list = ModuleList();
  bool focused_exists = false;
  // Walks the flat list: each interface becomes a top node and its cards, in the interface's own
  // order, become its children; entries of any other kind add no node here.
  for (int i = 0; i < list.Count(); ++i) {
    TModulsItem& entry = list.Item(i);
    if (&entry == focused) focused_exists = true;
    if (entry.Kind != TModulsItem::kInterface) continue;
    QTreeWidgetItem* root = VstAddNode(VSTModuls, &entry);
    RefreshNode(root);
    for (int j = 0; j < entry.Interface->Count(); ++j) {
      TModulsItem* card_item = list.FindModuleItem(entry.Interface->Items(j));
      // A card of the interface that has no list entry is left out of the tree.
      if (card_item == nullptr) continue;
      RefreshNode(VstAddNode(VSTModuls, card_item, root));
    }
    root->setExpanded(true);
  }
  // The entry that had the focus keeps it when it is still on the list.
  if (focused_exists) VstSelectObject(VSTModuls, focused);
  VSTModuls->setUpdatesEnabled(true);
  EndBusy();
}

void TfrmQuarnelConfig::RefreshNode(QTreeWidgetItem* node) {
  auto* item = static_cast<TModulsItem*>(VstNodeObject(node));
  if (item == nullptr) return;
  std::array<std::string, ColumnCount> texts;
  int image = 0;
  int state = 0;
  // Interfaces show no class, address or firmware; they get picture 0 and a grey or green dot for
  // their bus state.
  if (item->Kind == TModulsItem::kInterface && item->Interface != nullptr) {
    const TRS485IFC& ifc = *item->Interface;
    texts = {"IFC(" + IntToStr(ifc.GetIFCNr()) + ") ", "", "", "", ifc.Caption, ifc.Hinweis};
    state = ifc.GetActive() ? 2 : 0;
  } else if (item->Module != nullptr) {
    const TBaseModul& card = *item->Module;
    texts = {card.ClassName(), "", card.AddressText(), card.Firmware, card.Caption, card.Hinweis};
    image = CardImage(card);
    state = card.Active ? 2 : 0;
  } else {
    // An entry holding neither an interface nor a card leaves the node unchanged.
    return;
  }
  // Busy while texts are set: each setText fires itemChanged, and VSTModulsNewText must not take
  // these for user edits.
  BeginBusy();
  // Every node is made editable; the delegate then limits editing to the Hinweis column.
  node->setFlags(node->flags() | Qt::ItemIsEditable);
  for (int c = 0; c < ColumnCount; ++c) node->setText(c, Q(texts[static_cast<std::size_t>(c)]));
  // The icon is rebuilt only when the picture or the state changed, or when there is no icon yet,
  // so refreshes on each activation draw no new pixmaps.
  if (node->data(colIFC, ImageIndexRole) != image || node->data(colIFC, StateIndexRole) != state ||
      node->icon(colIFC).isNull()) {
    node->setData(colIFC, ImageIndexRole, image);
    node->setData(colIFC, StateIndexRole, state);
    node->setIcon(colIFC, NodeIcon(image, state));
  }
  EndBusy();
}

void TfrmQuarnelConfig::RefreshAllNodes() {
  // Visits every node, interfaces and cards alike, in tree order.
  for (QTreeWidgetItemIterator it(VSTModuls); *it != nullptr; ++it) RefreshNode(*it);
}

void TfrmQuarnelConfig::RepaintFocusedNode() { RefreshNode(VSTModuls->currentItem()); }

void TfrmQuarnelConfig::VSTModulsChange() {
  if (IsBusy()) return;
  ShowInterface(SelectedInterface());
}

void TfrmQuarnelConfig::VSTModulsDblClick() {
  if (IsBusy()) return;
  // ShowModuleDialog does nothing for interface entries and for cards without a dialog.
  ShowModuleDialog(SelectedItem());
}

void TfrmQuarnelConfig::VSTModulsNewText(QTreeWidgetItem* node, int column) {
  // Only user edits of the Hinweis column are stored, into the interface or the card, whichever
  // the entry holds.
  if (IsBusy() || column != colHinweis) return;
  auto* item = static_cast<TModulsItem*>(VstNodeObject(node));
  if (item == nullptr) return;
  const std::string text = S(node->text(colHinweis));
  if (item->Kind == TModulsItem::kInterface && item->Interface != nullptr) {
    item->Interface->Hinweis = text;
  } else if (item->Module != nullptr) {
    item->Module->Hinweis = text;
  }
}

// ---------------------------------------------------------------- interfaces and cards

void TfrmQuarnelConfig::NewInterface() {
  BeginBusy();
  VSTModuls->clear();
  TModulsItem* item = ModuleList().AddInterface("TRS485IFC");
  if (item != nullptr) {
    // The new interface's bus replies go to status panel 1.
    item->Interface->BusMaster->OnReceive = [this](const std::string& text) { BusStatusText(text); };
  }
  RebuildTree();
  VstSelectObject(VSTModuls, item);
  EndBusy();
  ShowInterface(SelectedInterface());
  UpdateControls();
}

void TfrmQuarnelConfig::tbtnIFCNeuClick() {
  if (IsBusy()) return;
  NewInterface();
}

void TfrmQuarnelConfig::tbtnModulDELClick() {
  TModulsItem* item = SelectedItem();
  if (IsBusy() || item == nullptr) return;
  BeginBusy();
  // The tree is cleared before the removal, so no node keeps pointing at the removed entry.
  VSTModuls->clear();
  TModulsList& list = ModuleList();
  try {
    list.RemoveItem(item);
    // The interfaces are renumbered 0, 1, ... in list order to close the gap: removing IFC(1) of
    // three makes the old IFC(2) the new IFC(1).
    for (int i = 0; i < list.InterfaceCount(); ++i) list.GetInterface(i)->SetIFCNr(i);
  } catch (const std::exception& e) {
    ShowError(std::string("TfrmQuarnelConfig.tbtnModulDELClick: ") + e.what(), mkError);
  }
  // The last interface gets the selection; when none is left, a new one is added and given the
  // status bar hook.
  TModulsItem* select = list.GetInterfaceItem(list.InterfaceCount() - 1);
  if (select == nullptr) select = list.GetInterfaceItem(0);
  if (select == nullptr) {
    select = list.AddInterface("TRS485IFC");
    if (select != nullptr) {
      select->Interface->BusMaster->OnReceive = [this](const std::string& text) { BusStatusText(text); };
    }
  }
  RebuildTree();
  VstSelectObject(VSTModuls, select);
  ShowInterface(select == nullptr ? nullptr : select->Interface);
  EndBusy();
  UpdateControls();
}

TCardDialog* TfrmQuarnelConfig::CreateModuleDialog(TModulsItem* item) {
  if (item == nullptr || item->Module == nullptr) return nullptr;
  // An existing dialog is reused; a form whose QPointer has gone null because its dialog was freed
  // leads to a new dialog.
  if (auto* form = dynamic_cast<TCardDialogForm*>(item->Form.get()); form != nullptr && form->Dialog() != nullptr) {
    return form->Dialog();
  }
  // The maker chooses the dialog from the card's class name; with no maker, or a null result, the
  // card gets no dialog.
  std::unique_ptr<TCardDialog> dialog = dialog_maker_ ? dialog_maker_(item->Module->ClassName()) : nullptr;
  if (!dialog) return nullptr;
  // Created hidden; ShowModuleDialog shows it on a double click or from the properties menu.
  dialog->hide();
  // Owned by this window: it stays in front of it on the desktop.
  dialog->setParent(this, dialog->windowFlags());
  // From here on the card's events go to the dialog, until releasing the entry's form detaches it.
  dialog->SetModule(item->Module);
  TCardDialog* made = dialog.release();
  // The window keeps a QPointer to each dialog so its destructor can free those still alive;
  // entries of dialogs already freed are dropped on every add.
  dialogs_.emplace_back(made);
  std::erase_if(dialogs_, [](const QPointer<TCardDialog>& d) { return d.isNull(); });
  // Replacing the form destroys any earlier TCardDialogForm, which releases that form's dialog.
  item->Form = std::make_unique<TCardDialogForm>(made);
  return made;
}

void TfrmQuarnelConfig::CloseCardDialog(TModulsItem* item) {
  // For a card dialog's form this only hides the dialog; it stays bound to its card and is shown
  // again later.
  if (item != nullptr && item->Form) item->Form->Close();
}

void TfrmQuarnelConfig::ShowModuleDialog(TModulsItem* item) {
  if (item == nullptr) return;
  try {
    auto* form = dynamic_cast<TCardDialogForm*>(item->Form.get());
    // Entries without a live card dialog, such as interfaces, show nothing.
    if (form == nullptr || form->Dialog() == nullptr) return;
    TCardDialog* dialog = form->Dialog();
    dialog->show();
    dialog->raise();
    // raise and activateWindow bring a dialog that is already open to the front as well.
    dialog->activateWindow();
  } catch (...) {
  }
}

void TfrmQuarnelConfig::mnuModulAddClick() {
  TRS485IFC* ifc = SelectedInterface();
  if (IsBusy() || ifc == nullptr) return;
  // A cancelled query also yields this default through value_or.
  const std::string def = "TVex02,$36";
  const std::string answer =
      Dialogs()
          .InputQuery("Neues Modul", "ClassName,Adresse (TDun01,TVex01,TVex02,TIFCPorts,TDummy)", def)
          .value_or(def);
  if (answer.empty()) return;
  // The answer "TVex01, 49" gives the class "TVEX01" and address 49; the class is upper-cased, and
  // the dialog factory compares without case.
  const std::string class_name = UpperCaseAscii(Trim(GetSepField(answer, 0, ",", "")));
  const int address = ParseIntDef(Trim(GetSepField(answer, 1, ",", "")), 0);
  // Only addresses from 0 to 255 are accepted; any other value adds nothing.
  if (address < 0 || address > 255) return;
  try {
    if (TModulsItem* item = ModuleList().AddModule(class_name, ifc, address)) {
      // The new card gets its dialog at once, as the cards of a loaded model do.
      CreateModuleDialog(item);
      RebuildTree();
    }
  } catch (const std::exception& e) {
    ShowError(std::string("TfrmQuarnelConfig.mnuModulAddClick: ") + e.what(), mkError);
  }
}

void TfrmQuarnelConfig::btnTestClick() {
  TRS485IFC* ifc = SelectedInterface();
  if (IsBusy() || ifc == nullptr) return;
  // Adds one card of each dialog kind to the selected interface, plus one class that the dialog
  // factory does not list.
  const std::pair<const char*, int> cards[] = {
      {"TIFCPORTS", 1}, {"TDUN01", 0x21}, {"TVEX01", 0x31}, {"TVEX02", 0x32}, {"TRS485Dummy", 0x32}};
  try {
    for (const auto& [class_name, address] : cards) {
      // CreateModuleDialog returns at once for a null entry, so a card that AddModule does not
      // create is skipped.
      CreateModuleDialog(ModuleList().AddModule(class_name, ifc, address));
    }
  } catch (const std::exception& e) {
    ShowError(std::string("TfrmQuarnelConfig.btnTestClick: ") + e.what(), mkError);
  }
  RebuildTree();
}

// ---------------------------------------------------------------- bus procedures

void TfrmQuarnelConfig::SearchModules() {
  try {
    // Searches the selected interface up to address 255, or up to 121 when DevEnvironmentPresent()
    // holds.
    search_->SearchModules(ModuleList(), SelectedInterface(),
                           DevEnvironmentPresent() ? kLastSearchAddressDeveloper : kLastSearchAddress);
  } catch (const std::exception& e) {
    ShowError(std::string("TfrmQuarnelConfig.SearchModules: ") + e.what(), mkError);
  }
  // Runs after a failure as well, so the panel and the tree show the outcome and a close asked for
  // during the search still happens.
  AfterBusProcedure();
}

void TfrmQuarnelConfig::ChangeModuleAddress() {
  try {
    // Works on the selected tree entry; the procedure receives null when nothing is selected.
    address_change_->ChangeModuleAddress(SelectedItem());
  } catch (const std::exception& e) {
    ShowError(std::string("TfrmQuarnelConfig.ChangeModuleAddress: ") + e.what(), mkError);
  }
  AfterBusProcedure();
}

void TfrmQuarnelConfig::tbtnSuchenClick() {
  if (IsBusy()) return;
  SearchModules();
}

void TfrmQuarnelConfig::popModulAdrAendClick() {
  if (IsBusy()) return;
  ChangeModuleAddress();
}

void TfrmQuarnelConfig::AfterBusProcedure() {
  // The interface may have switched itself off meanwhile (adapter unplugged): the panel and the
  // tree show its real state again.
  if (!closed_) {
    ShowInterface(SelectedInterface());
    RefreshAllNodes();
  }
  // A close that came during the procedure was refused and remembered; it is repeated now that the
  // procedure has ended.
  if (!close_pending_) return;
  close_pending_ = false;
  // Posted rather than called, so the close runs from the event loop after the current handler has
  // returned.
  QTimer::singleShot(0, this, [this] { close(); });
}

// ---------------------------------------------------------------- model files

std::string TfrmQuarnelConfig::ModelIniName() const { return AddPathDelim(ModelPath) + ModelName + ".INI"; }

void TfrmQuarnelConfig::SetModelFile(const std::string& ini_name) {
  // ModelIniName rebuilds the file name from these two parts, path delimiter plus ModelName plus
  // ".INI".
  ModelPath = RemovePathDelim(std::filesystem::path(ini_name).parent_path().string());
  ModelName = ExtractFileBaseName(ini_name);
}

bool TfrmQuarnelConfig::SaveWouldLoseSections(const std::string& ini_name) const {
  const std::string& incomplete = IncompleteModelFile();
  // True only for the very file whose load was incomplete, compared without case; an empty name
  // stands for a load that read everything.
  return !incomplete.empty() && SameFileNoCase(ini_name, incomplete);
}

const std::string& TfrmQuarnelConfig::IncompleteModelFile() const {
  return dispatcher_->ModulsList->IncompleteLoadFile();
}

void TfrmQuarnelConfig::LoadModell(const std::string& file_name) {
  if (file_name.empty()) return;
  // A save that another program did not finish is finished or undone before anything is read.
  RecoverModelFolder(file_name);
  // A name that does not exist even after recovery loads nothing and keeps the current model.
  if (!FileExistsNoCase(file_name)) return;
  // Any file of a model opens it: its main INI file is read when there is one.
  std::string found = ChangeFileExtNoCase(FindFileNoCase(file_name), ".INI");
  if (!FileExistsNoCase(found)) found = FindFileNoCase(file_name);
  // The model's name is set from the .INI name in every case, so a later save writes the main file
  // even when another file was read.
  SetModelFile(ChangeFileExtNoCase(found, ".INI"));
  BeginBusy();
  VSTModuls->setUpdatesEnabled(false);
  VSTModuls->clear();
  TModulsList& list = ModuleList();
  try {
    const TMemIniFile ini(found);
    // The current texts serve as defaults for keys the file does not have.
    edCaption->setText(Q(ini.ReadString(ModelSection, "Caption", S(edCaption->text()))));
    edDescr->setText(Q(ini.ReadString(ModelSection, "Description", S(edDescr->text()))));
  } catch (const std::exception& e) {
    ShowError(std::string("TfrmQuarnelConfig.LoadModell: ") + e.what(), mkError);
  }
  // The list of the model before goes in any case: it must never be saved under this name.
  bool complete = false;
  try {
    // LoadFromFile reports whether every section was read; an exception leaves complete false, so
    // it counts as incomplete too.
    complete = list.LoadFromFile(found);
  } catch (const std::exception& e) {
    ShowError(std::string("TfrmQuarnelConfig.LoadModell: ") + e.what(), mkError);
  }
  if (!complete) {
    ShowError("TfrmQuarnelConfig.LoadModell: Das Modell \"" + found +
                  "\" wurde nicht vollständig gelesen; es kann nur unter einem anderen Namen gespeichert werden.",
              mkError);
  }
  try {
    for (int i = 0; i < list.InterfaceCount(); ++i) {
      TRS485IFC* ifc = list.GetInterface(i);
      ifc->BusMaster->OnReceive = [this](const std::string& text) { BusStatusText(text); };
      // Every card of every interface is switched active after loading.
      for (int j = 0; j < ifc->Count(); ++j) ifc->Items(j)->SetActive(true);
    }
    for (int i = 0; i < list.Count(); ++i) {
      // Each card entry gets its hidden dialog now, so a double click can show it.
      if (list.Item(i).Kind == TModulsItem::kModule) CreateModuleDialog(&list.Item(i));
    }
  } catch (const std::exception& e) {
    ShowError(std::string("TfrmQuarnelConfig.LoadModell: ") + e.what(), mkError);
  }
  // The port list is filled only after loading, because the model's own ports are probed as well.
  FillPortList();
  RebuildTree();
  // The first interface is selected if there is one, otherwise the first top node.
  TModulsItem* first = list.GetInterfaceItem(0);
  if (first != nullptr) {
    VstSelectObject(VSTModuls, first);
  } else if (VSTModuls->topLevelItemCount() > 0) {
    VSTModuls->setCurrentItem(VSTModuls->topLevelItem(0));
  }
  ShowInterface(SelectedInterface());
  VSTModuls->setUpdatesEnabled(true);
  EndBusy();
  UpdateControls();
}

void TfrmQuarnelConfig::SaveModell(const std::string& file_name) {
  try {
    // Any extension is replaced, so "Modell2.ini" and "Modell2" both save as "Modell2.INI".
    const std::string ini_name = ChangeFileExtNoCase(file_name, ".INI");
    // Checked before SetModelFile, so a refused save leaves the current model name unchanged.
    if (SaveWouldLoseSections(ini_name)) {
      throw std::runtime_error("\"" + ini_name +
                               "\" wurde nicht vollständig gelesen; Speichern würde die nicht gelesenen Abschnitte "
                               "löschen. Bitte unter einem anderen Namen speichern.");
    }
    SetModelFile(ini_name);
    // The header and the bus sections go into the file in one replacement: a save ended halfway
    // leaves the old file or the new one, never a new header over the old cards.
    TMemIniFile ini(ini_name);
    // A new file first gets the starting content of a model file; an existing file is read into
    // ini and updated there.
    if (!FileExistsNoCase(ini_name)) StartModelFile(ini, ModelPath);
    ini.WriteString(ModelSection, "Name", ModelName);
    ini.WriteString(ModelSection, "OriginPath", ModelPath);
    ini.WriteString(ModelSection, "Caption", S(edCaption->text()));
    ini.WriteString(ModelSection, "Description", S(edDescr->text()));
    ModuleList().Save_ToIni(ini);
    std::string error;
    // A failure text from UpdateFile becomes an exception, so it is reported like every other
    // error, under the SaveModell prefix.
    if (!ini.UpdateFile(&error)) throw std::runtime_error(error);
  } catch (const std::exception& e) {
    ShowError(std::string("TfrmQuarnelConfig.SaveModell: ") + e.what(), mkError);
  }
  UpdateControls();
}

void TfrmQuarnelConfig::tbtnLoadFromFileClick() {
  if (IsBusy()) return;
  // The file dialog opens in the current model's folder.
  const std::optional<std::string> name = Dialogs().OpenFileName("Modell Öffnen", ModelPath, kOpenFilter);
  if (name) LoadModell(*name);
}

void TfrmQuarnelConfig::tbtnSaveToFileClick() {
  if (IsBusy()) return;
  // Asks again until the user either chooses a name that loses no sections or cancels.
  for (;;) {
    const std::optional<std::string> name = Dialogs().SaveFileName("Modell Speichern", ModelIniName(), "",
                                                                   {.extension = ".INI", .confirm_overwrite = true});
    if (!name) return;
    // The dialog gives the name that will be written, with its ".INI".
    if (SaveWouldLoseSections(*name)) {
      ShowMsg("Das Modell wurde beim Laden nicht vollständig gelesen. Über seine eigene Datei gespeichert, "
              "wären die nicht gelesenen Abschnitte verloren. Bitte einen anderen Namen wählen.");
      continue;
    }
    SaveModell(*name);
    return;
  }
}

// ---------------------------------------------------------------- closing

void TfrmQuarnelConfig::closeEvent(QCloseEvent* event) {
  if (search_->Running() || address_change_->Running()) {
    // The running procedure waits inside this window's list: it ends first, then the window closes.
    close_pending_ = true;
    // Both procedures are told to stop; once the running one has returned, AfterBusProcedure
    // repeats the close.
    search_->Abort();
    address_change_->Abort();
    // Ignoring the event keeps the window open until then.
    event->ignore();
    return;
  }
  // closed_ makes the shutdown run only once, even when close is asked for again.
  if (!closed_) {
    closed_ = true;
    SetWaitCursor(true);
    BeginBusy();
    VSTModuls->setUpdatesEnabled(false);
    SetStatusText(1, "Herunterfahren ................");
    try {
      // The tree is cleared before the list, so no node points at entries that are freed.
      VSTModuls->clear();
      ModuleList().Clear();
    } catch (const std::exception& e) {
      ShowError(std::string("TfrmQuarnelConfig.FormCloseQuery: ") + e.what(), mkError);
    }
    std::this_thread::sleep_for(ShutdownPause);
    SetWaitCursor(false);
  }
  // Accepted even when clearing failed; that failure has already been logged.
  event->accept();
}

}  // namespace travon
