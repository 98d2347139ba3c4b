/*
 * Shows the property rows of one layout control in an editable two-column table and sends each
 * edited value back to the control. ShowComponent hands the control to PropList, and RefreshRows
 * builds one name cell and one value cell per row. An edit reaches CellChanged through
 * itemChanged, then VST1NewText, which sets the row, rewrites the cell and applies all rows to the
 * control. A counter raised while the code fills cells itself keeps those fills from counting as
 * edits.
 */
#include "editor/window/props_window.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/error_channel.h"
#include "editor/model/gl_components.h"
#include "editor/render/control_props.h"
#include "editor/render/win_canvas.h"

namespace travon {

namespace {

// Counts nested fills: ShowComponent holds one while the RefreshRows it calls holds another, and
// the count returns to 0 only when the outer one ends.
class FillScope {
 public:
  explicit FillScope(int& count) : count_(count) { ++count_; }
  ~FillScope() { --count_; }
  FillScope(const FillScope&) = delete;
  FillScope& operator=(const FillScope&) = delete;

 private:
  int& count_;
};

}  // namespace

TfrmGLMSTProps::TfrmGLMSTProps(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
  setWindowTitle(QString::fromUtf8("Eigenschaften Steuerelement"));
  setFont(SansSerifFont(8));
  resize(271, 260);
  VST1 = new QTableWidget(0, 2, this);
  VST1->setHorizontalHeaderLabels({QString::fromUtf8("Eigenschaft"), QString::fromUtf8("Wert")});
  VST1->horizontalHeader()->setSectionsMovable(true);
  VST1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  VST1->setColumnWidth(0, 80);
  VST1->setColumnWidth(1, 160);
  VST1->verticalHeader()->setVisible(false);
  // One line of text per row, as a property list has it: the nine rows of a turnout button fit.
  VST1->setWordWrap(false);
  VST1->verticalHeader()->setMinimumSectionSize(1);
  // Each row is one font line plus 6 pixels high; the minimum of 1 lets a small font give low
  // rows.
  VST1->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 6);
  VST1->setShowGrid(true);
  VST1->setSelectionMode(QAbstractItemView::SingleSelection);
  VST1->setSelectionBehavior(QAbstractItemView::SelectItems);
  VST1->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::DoubleClicked);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(VST1);
  connect(VST1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { CellChanged(item); });
}

void TfrmGLMSTProps::showEvent(QShowEvent* event) {
  // At the centre of the owner when first shown.
  if (!placed_ && parentWidget()) {
    placed_ = true;
    const QRect owner = parentWidget()->frameGeometry();
    move(owner.center() - QPoint(width() / 2, height() / 2));
  }
  QWidget::showEvent(event);
}

void TfrmGLMSTProps::ShowComponent(TGLMCompBaseItem* control) {
  FillScope scope(filling_);
  VST1->setRowCount(0);
  PropList.SetComponent(control);
  RefreshRows();
}

void TfrmGLMSTProps::ForgetComponent(const TGLMCompBaseItem* control) {
  // Only the control whose rows are shown is dropped; a null control changes nothing.
  if (control && PropList.Component == control) ShowComponent(nullptr);
}

void TfrmGLMSTProps::RefreshRows() {
  FillScope scope(filling_);
  VST1->setRowCount(0);
  if (!PropList.Component) return;
  const QBrush face = palette().brush(QPalette::Button);
  VST1->setRowCount(static_cast<int>(PropList.Count()));
  for (std::size_t i = 0; i < PropList.Count(); ++i) {
    const TGLMSTProp& row = PropList[i];
    auto* name = new QTableWidgetItem(QString::fromStdString(row.Name));
    name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    name->setBackground(face);
    auto* value = new QTableWidgetItem(QString::fromStdString(row.Value));
    // Only the value cells of editable rows can be edited; all fixed cells take the button face
    // colour.
    if (row.Editable) {
      value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    } else {
      value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      value->setBackground(face);
    }
    VST1->setItem(static_cast<int>(i), 0, name);
    VST1->setItem(static_cast<int>(i), 1, value);
  }
}

void TfrmGLMSTProps::CellChanged(QTableWidgetItem* item) {
  // Fills done by the code itself and changes in the name column are not edits.
  if (filling_ > 0 || !item || item->column() != 1) return;
  VST1NewText(item->row(), item->text());
}

void TfrmGLMSTProps::VST1NewText(int row, const QString& text) {
  // An index outside the rows is ignored, since the table and PropList can differ in length.
  if (row < 0 || static_cast<std::size_t>(row) >= PropList.Count()) return;
  try {
    std::string refusal;
    PropList.SetValue(static_cast<std::size_t>(row), text.toStdString(), &refusal);
    {
      // The cell shows what the row holds now: the text as typed, or the old value.
      FillScope scope(filling_);
      if (QTableWidgetItem* cell = VST1->item(row, 1))
        cell->setText(QString::fromStdString(PropList[static_cast<std::size_t>(row)].Value));
    }
    // A refusal is reported only after the cell shows the row's value again.
    if (!refusal.empty()) ShowMsg(refusal);
    // The control takes the rows back even after a refusal, as long as one is shown.
    if (PropList.Component) {
      ApplyProps(*PropList.Component, &PropList);
      if (OnApplied) OnApplied();
    }
  } catch (const std::exception& e) {
    ShowError(std::string("TfrmGLMSTProps.VST1NewText: ") + e.what(), mkError);
  }
}

}  // namespace travon
