#include <QComboBox>
#include <QLabel>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>

#include "bus/bus_master.h"
#include "bus/moduls_list.h"
#include "bus/rs485_ifc.h"
#include "config/window/config_window.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_folder.h"

namespace travon {
namespace {

using test::TempFolder;

class ConfigWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<TfrmQuarnelConfig>();
    window->ProgramFolder = folder.Path();
    window->ShutdownPause = std::chrono::milliseconds(0);
  }
  void TearDown() override { window.reset(); }

  TempFolder folder;
  testing::ScopedScriptedDialogs dialogs;
  std::unique_ptr<TfrmQuarnelConfig> window;
};

TEST_F(ConfigWindowTest, FirstStartInAnEmptyFolderCreatesModell1AndShowsIfc0) {
  window->FormActivate();
  EXPECT_TRUE(std::filesystem::exists(folder / "Modell1/Modell1.INI"));
  ASSERT_EQ(window->ModuleList().InterfaceCount(), 1);
  ASSERT_EQ(window->VSTModuls->topLevelItemCount(), 1);
  EXPECT_EQ(window->VSTModuls->topLevelItem(0)->text(0), "IFC(0) ");
  EXPECT_EQ(window->lblIFC->text(), "IFC(0) ");
  EXPECT_EQ(window->StatusPanels[2]->text().toStdString(), folder.Path() + "/Modell1/Modell1");
  EXPECT_EQ(window->SelectedInterface(), window->ModuleList().GetInterface(0));
}

}  // namespace
}  // namespace travon
