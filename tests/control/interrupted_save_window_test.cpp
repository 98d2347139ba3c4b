// The control program opening a model whose last save was killed after its commit record, with a
// record of someone else planted beside it: the open finishes the save, leaves the planted record
// and says both in the log.

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <chrono>
#include <memory>
#include <string>

#include "control/gui/quarnel.h"
#include "core/format_settings.h"
#include "core/track_network.h"
#include "tests/control/control_model.h"
#include "tests/support/received_model.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/wait_until.h"

namespace travon {
namespace {

using namespace std::chrono_literals;

class InterruptedSaveWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_formats_ = FormatSettings(); }
  void TearDown() override {
    window.reset();
    ApplyFormatSettings(saved_formats_);
  }

  testing::ScopedScriptedDialogs dialogs;
  std::unique_ptr<TfrmQuarnel> window;

 private:
  TFormatSettings saved_formats_;
};

// A model of the control program with that many track sections, its files as written.
test::FolderFiles ModelWithTrackSections(int count) {
  test::ControlModel model;
  model.SetTrackSections(count);
  model.SetBitmap(400, 200);
  model.Write();
  return test::FilesIn(model.Folder().Path());
}

TEST_F(InterruptedSaveWindowTest, TheOpenFinishesAKilledSaveAndLeavesAPlantedRecord) {
  test::ReceivedModel received;
  received.Write(ModelWithTrackSections(2));
  ASSERT_TRUE(received.Interrupt(ModelWithTrackSections(5)));

  // Chosen in the open dialog of the first activation.
  dialogs.script.inputs.push_back(received.Ini());
  window = std::make_unique<TfrmQuarnel>();
  window->ShutdownPause = 0ms;
  window->DestroyPause = 0ms;
  window->show();
  ASSERT_TRUE(test::WaitUntil([&] { return window->ModelName() == "Anlage" && !window->IsBusy(); }));

  EXPECT_EQ(window->GleisNetz().GAs.Count(), 5);
  received.ExpectFinishedOnDisk();
  received.ExpectReported(window->Memo1->toPlainText().toStdString());
  EXPECT_TRUE(dialogs.script.messages.empty());
}

}  // namespace
}  // namespace travon
