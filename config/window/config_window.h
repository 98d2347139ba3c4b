#pragma once
// The configuration program's main window: the tree of a model's bus interfaces and cards, the
// settings and connection of the selected interface, raw test requests, the log and reply panes,
// the card dialogs, the card search and the address change, loading and saving the model.

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bus/com_port.h"
#include "config/bus_ops/procedure_window.h"
#include "config/window/card_dialog.h"
#include "config/window/card_dialog_factory.h"
#include "config/window/port_selector.h"
#include "core/error_channel.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace travon {

class TBDispatcher;
class TCardDialog;
class TCardSearch;
class TAddressChange;
class TGleisNetz;
class TModulsItem;
class TModulsList;
class TRS485IFC;

class TfrmQuarnelConfig : public QMainWindow, private ProcedureWindow {
  Q_OBJECT

 public:
  // Makes the dialog of a card class (NewCardDialog unless a test supplies its own).
  using DialogMaker = std::function<std::unique_ptr<TCardDialog>(const std::string& class_name)>;

  explicit TfrmQuarnelConfig(DialogMaker dialog_maker = NewCardDialog);
  ~TfrmQuarnelConfig() override;

  // Tree columns and the item data roles of a node's image indexes.
  enum Column { colIFC, colStatus, colAdr, colFirmware, colBezeichnung, colHinweis, ColumnCount };
  static constexpr int ImageIndexRole = Qt::UserRole + 1;
  static constexpr int StateIndexRole = Qt::UserRole + 2;

  // Folder of the default model "Modell1" (beside the program).
  std::string ProgramFolder;
  // How long closing waits after the interfaces have been switched off.
  std::chrono::milliseconds ShutdownPause{1000};
  // The folders the port list is filled from and the interfaces' ports look at when they open
  // (the machine's own).
  SerialPortFolders PortFolders;
  std::string ModelPath;
  std::string ModelName;

  TModulsList& ModuleList();
  TBDispatcher& Dispatcher() { return *dispatcher_; }
  TCardSearch& CardSearch() { return *search_; }
  TAddressChange& AddressChange() { return *address_change_; }

  // The first activation loads the model; later ones repaint the tree.
  void FormActivate();
  void FillPortList();
  void LogHook(const std::string& message, std::uint8_t kind);
  void ShowInterface(TRS485IFC* ifc);
  void UpdateControls();
  void BusStatusText(const std::string& text);
  void TestSendReply(const std::string& request, const std::string& reply);
  void BeginBusy() override;
  void EndBusy() override;
  bool IsBusy() const { return BusyCount > 0; }
  void ConnectInterface(bool connect);
  TCardDialog* CreateModuleDialog(TModulsItem* item);
  void NewInterface();
  TModulsItem* SelectedItem() const;
  TRS485IFC* SelectedInterface() const;
  void RebuildTree() override;
  void ShowModuleDialog(TModulsItem* item);
  void LoadModell(const std::string& file_name);
  void SaveModell(const std::string& file_name);
  void SearchModules();
  void ChangeModuleAddress();
  // The model was not read completely from this INI file (empty when it was).
  const std::string& IncompleteModelFile() const;

  // Handlers.
  void IFCDataChange(QComboBox* changed);
  void chbConnectClick();
  void chbIFCEnabledClick();
  void tbtnIFCNeuClick();
  void tbtnModulDELClick();
  void tbtnLoadFromFileClick();
  void tbtnSaveToFileClick();
  void tbtnSuchenClick();
  void popModulAdrAendClick();
  void VSTModulsChange();
  void VSTModulsDblClick();
  void VSTModulsNewText(QTreeWidgetItem* node, int column);
  void btnSendenClick();
  void mnuModulAddClick();
  void btnTestClick();
  void Button2Click();

  // Controls, named as in the form.
  QTreeWidget* VSTModuls = nullptr;
  QLineEdit* edCaption = nullptr;
  QLineEdit* edDescr = nullptr;
  QGroupBox* gbxInterface = nullptr;
  QLabel* lblIFC = nullptr;
  QComboBox* cboPort = nullptr;
  QComboBox* cboBaud = nullptr;
  QComboBox* cboTimeOut = nullptr;
  QComboBox* cboPollPrior = nullptr;
  QCheckBox* chbConnect = nullptr;
  QCheckBox* chbIFCEnabled = nullptr;
  QGroupBox* gbxTest = nullptr;
  QLineEdit* edSenden = nullptr;
  QPushButton* btnSenden = nullptr;
  QSpinBox* edLoopCount = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QPlainTextEdit* Memo2 = nullptr;
  QPushButton* Button2 = nullptr;
  std::array<QLabel*, 3> StatusPanels{};
  QToolBar* ToolBar1 = nullptr;
  QAction* tbtnExit = nullptr;
  QAction* tbtnLoadFromFile = nullptr;
  QAction* tbtnSaveToFile = nullptr;
  QAction* tbtnIFCNeu = nullptr;
  QAction* tbtnSuchen = nullptr;
  QAction* tbtnModulDEL = nullptr;
  QAction* btnTest = nullptr;
  QAction* mnuModulAdd = nullptr;
  QAction* popModulAdrAend = nullptr;
  QMenu* PopupMenu1 = nullptr;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void BuildMenus();
  // Texts and images of a node from its entry.
  void RefreshNode(QTreeWidgetItem* node);
  void RefreshAllNodes();
  // Shows the interface's state after a search or an address change, and ends a close that
  // waited for it.
  void AfterBusProcedure();
  // Whether saving over this INI file would erase sections the load could not read.
  bool SaveWouldLoseSections(const std::string& ini_name) const;
  void SetModelFile(const std::string& ini_name);
  std::string ModelIniName() const;

  // ProcedureWindow.
  void SetWaitCursor(bool on) override;
  void SetStatusText(int panel, const std::string& text) override;
  void AddLogLine(const std::string& line) override;
  void AddReplyLine(const std::string& line) override;
  void ClearReplyLines() override;
  void CreateCardDialog(TModulsItem* item) override { CreateModuleDialog(item); }
  void CloseCardDialog(TModulsItem* item) override;
  void RepaintFocusedNode() override;

 public:
  bool FirstActivated = false;
  int BusyCount = 0;

 private:
  DialogMaker dialog_maker_;
  ScopedErrorHook error_hook_;
  std::unique_ptr<TGleisNetz> gleis_netz_;
  std::unique_ptr<TBDispatcher> dispatcher_;
  std::unique_ptr<TCardSearch> search_;
  std::unique_ptr<TAddressChange> address_change_;
  // Every dialog made, so those still waiting for their deferred deletion go with the window.
  std::vector<QPointer<TCardDialog>> dialogs_;
  bool close_pending_ = false;
  bool closed_ = false;
  int wait_cursors_ = 0;
  // Valid while the window lives; callbacks queued on a bus master hold it weakly.
  std::shared_ptr<TfrmQuarnelConfig*> self_;
};

}  // namespace travon
