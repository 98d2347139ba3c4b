// The Vex02 dialog against the card simulator: caption, settings dump, flag buttons and timings.

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>
#include <map>

#include "bus/vex02.h"
#include "config/dialogs/frm_vex02.h"
#include "tests/config_dialogs/dialog_fixture.h"

namespace travon {
namespace {

class Vex02Dialog : public test::DialogFixture<TVex02, test::SimulatedVex02, TfrmVex02> {
 protected:
  void Select(std::initializer_list<int> rows) {
    dialog->VST1->clearSelection();
    for (int row : rows) dialog->VST1->topLevelItem(row)->setSelected(true);
  }
  QString Cell(int row, int column) const { return dialog->VST1->topLevelItem(row)->text(column); }
  QRect CellRect(int row, int column) const {
    return dialog->VST1->visualRect(dialog->VST1->model()->index(row, column));
  }
};

// How a grid cell looks: the colour that fills most of it, and how far in brightness the
// farthest pixel (a stroke of its text) lies from that colour.
struct CellLook {
  QRgb background = 0;
  int contrast = 0;
};

int Brightness(QRgb pixel) { return (299 * qRed(pixel) + 587 * qGreen(pixel) + 114 * qBlue(pixel)) / 1000; }

CellLook LookOf(const QImage& image, const QRect& cell) {
  const QRect inner = cell.adjusted(3, 3, -3, -3);  // without the grid lines and the focus frame
  std::map<QRgb, int> counts;
  for (int y = inner.top(); y <= inner.bottom(); ++y) {
    for (int x = inner.left(); x <= inner.right(); ++x) ++counts[image.pixel(x, y)];
  }
  CellLook look;
  int most = 0;
  for (const auto& [pixel, count] : counts) {
    if (count > most) {
      most = count;
      look.background = pixel;
    }
  }
  for (const auto& [pixel, count] : counts) {
    look.contrast = std::max(look.contrast, std::abs(Brightness(pixel) - Brightness(look.background)));
  }
  return look;
}

TEST_F(Vex02Dialog, ActivationSetsTheCaptionWithInterfaceAndAddress) {
  ASSERT_NO_FATAL_FAILURE(Build(0x36, false, false));
  EXPECT_EQ(dialog->windowTitle(), "Vex02 [$00/$36] ");
  EXPECT_EQ(dialog->edAdresse->text(), "$36");
  ASSERT_EQ(dialog->VST1->topLevelItemCount(), 16);
  EXPECT_EQ(Cell(15, 0), "15");
}

TEST_F(Vex02Dialog, RowsSelectedWithTheMouseStandOutAndStayReadable) {
  ASSERT_NO_FATAL_FAILURE(Build(0x36, false, false));
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  QTabBar* tabs = dialog->PageControl1->tabBar();
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
  ASSERT_EQ(dialog->PageControl1->currentIndex(), 1);

  QWidget* rows = dialog->VST1->viewport();
  QTest::mouseClick(rows, Qt::LeftButton, {}, CellRect(2, 0).center());
  QTest::mouseClick(rows, Qt::LeftButton, Qt::ControlModifier, CellRect(5, 0).center());
  ASSERT_EQ(dialog->VST1->selectedItems().size(), 2);
  ASSERT_TRUE(dialog->VST1->topLevelItem(2)->isSelected());
  ASSERT_TRUE(dialog->VST1->topLevelItem(5)->isSelected());

  const QImage image = rows->grab().toImage();
  const CellLook plain = LookOf(image, CellRect(3, 0));
  ASSERT_GT(plain.contrast, 100) << "the number of an unselected row is drawn";
  for (int row : {2, 5}) {
    for (int column : {0, 1}) {
      SCOPED_TRACE(::testing::Message() << "row " << row << ", column " << column);
      const CellLook selected = LookOf(image, CellRect(row, column));
      EXPECT_NE(selected.background, plain.background);  // the selection shows
      EXPECT_GT(selected.contrast, 100);                 // and its text stands out from it
    }
  }
}

TEST_F(Vex02Dialog, FirstAktivAsksTheDumpOnceAndTheGridShowsIt) {
  model->SetSettings(0x00F0, 0x0003, 0x8000);
  model->SetTiming(4, 7, 9);
  ASSERT_NO_FATAL_FAILURE(Build(0x36, false, true));
  EXPECT_EQ(Cell(4, 2), "1");  // the card object's initial mask: all inverted

  EXPECT_EQ(FramesOf([&] { dialog->chbAktiv->click(); }), std::vector<std::string>{"?36030000"});
  EXPECT_TRUE(dialog->chbAktiv->isChecked());
  // The dump reply repainted the grid without any further action.
  EXPECT_EQ(Cell(4, 2), "1");
  EXPECT_EQ(Cell(3, 2), "0");
  EXPECT_EQ(Cell(1, 5), "1");
  EXPECT_EQ(Cell(15, 6), "1");
  EXPECT_EQ(Cell(4, 3), "350");
  EXPECT_EQ(Cell(4, 4), "450");

  dialog->chbAktiv->click();  // off
  EXPECT_TRUE(FramesOf([&] { dialog->chbAktiv->click(); }).empty());  // on again: no second dump
  EXPECT_EQ(FramesOf([&] { dialog->btnLoadAVRDump->click(); }), std::vector<std::string>{"?36030000"});
}

TEST_F(Vex02Dialog, FlagButtonSetsAndClearsTheBitsOfTheSelectedRows) {
  model->SetSettings(0x0000, 0, 0);
  ASSERT_NO_FATAL_FAILURE(Build(0x36, true, true));
  FramesOf([&] { dialog->btnLoadAVRDump->click(); });
  ASSERT_EQ(card->Invertiert, 0);

  // No row selected: nothing changes.
  EXPECT_TRUE(FramesOf([&] { dialog->btnINV->click(); }).empty());
  EXPECT_EQ(dialog->btnINV->text(), "?");

  Select({2, 5});
  EXPECT_EQ(dialog->btnINV->text(), "0");  // the row shown is the last selected one
  dialog->btnINV->setText("?");
  EXPECT_EQ(FramesOf([&] { dialog->btnINV->click(); }), std::vector<std::string>{"!360A0024"});
  EXPECT_EQ(dialog->btnINV->text(), "1");
  EXPECT_EQ(card->Invertiert, 0x0024);
  EXPECT_EQ(model->Invertiert(), 0x0024);
  EXPECT_EQ(Cell(2, 2), "1");
  EXPECT_EQ(Cell(5, 2), "1");
  EXPECT_EQ(Cell(3, 2), "0");

  EXPECT_EQ(FramesOf([&] { dialog->btnINV->click(); }), std::vector<std::string>{"!360A0000"});
  EXPECT_EQ(dialog->btnINV->text(), "0");
  EXPECT_EQ(Cell(2, 2), "0");
  EXPECT_EQ(Cell(5, 2), "0");
}

TEST_F(Vex02Dialog, TimingFieldSendsOnlyTheRowsWhoseValueChanged) {
  ASSERT_NO_FATAL_FAILURE(Build(0x36, true, true));
  FramesOf([&] { dialog->btnLoadAVRDump->click(); });
  ASSERT_EQ(card->TVTrigger1[1], 3);
  ASSERT_EQ(card->TVTrigger2[1], 8);
  card->TVTrigger1[0] = 4;  // row 0 has the new value already

  // Showing a row sends nothing.
  EXPECT_TRUE(FramesOf([&] { Select({0, 1}); }).empty());
  EXPECT_EQ(dialog->edTV1->value(), 150);  // row 1, the last selected
  EXPECT_EQ(dialog->edTv2->value(), 400);

  EXPECT_EQ(FramesOf([&] { dialog->edTV1->stepUp(); }), std::vector<std::string>{"!36810408"});
  EXPECT_EQ(card->TVTrigger1[0], 4);
  EXPECT_EQ(card->TVTrigger1[1], 4);
  EXPECT_EQ(model->Timing1(1), 4);
  EXPECT_EQ(Cell(1, 3), "200");

  // Both rows at 4 now: the second field sends both rows' timings.
  EXPECT_EQ(FramesOf([&] { dialog->edTv2->stepDown(); }), (std::vector<std::string>{"!36800407", "!36810407"}));
  EXPECT_EQ(Cell(0, 4), "350");
}

TEST_F(Vex02Dialog, ActionPageSwitchesAndPulsesLikeTheVex01Dialog) {
  ASSERT_NO_FATAL_FAILURE(Build(0x36, true, true));
  EXPECT_EQ(FramesOf([&] { dialog->BtnKette1->Button(4)->click(); }), std::vector<std::string>{"!36140001"});
  EXPECT_EQ(dialog->LumiKette1->LEDValue(), card->Ports);
  EXPECT_EQ(model->Outputs(), 1 << 4);
  EXPECT_EQ(Cell(4, 1), "1");
  EXPECT_EQ(FramesOf([&] { dialog->BtnKette2->Button(1)->click(); }), std::vector<std::string>{"!36310001"});
  EXPECT_EQ(dialog->LumiKette2->LEDValue(), 1 << 1);
}

}  // namespace
}  // namespace travon
