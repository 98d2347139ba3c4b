// The control program opening a model whose files are not all regular files: a named pipe in
// place of one is reported at once and the window goes on.

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "control/gui/quarnel.h"
#include "core/format_settings.h"
#include "tests/control/control_model.h"
#include "tests/support/named_pipe_file.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/wait_until.h"

namespace travon {
namespace {

using namespace std::chrono_literals;
using test::WaitUntil;

class UnusualModelFileWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_formats_ = FormatSettings(); }
  void TearDown() override {
    window.reset();
    ApplyFormatSettings(saved_formats_);
  }

  std::string Log() const { return window->Memo1->toPlainText().toStdString(); }

  testing::ScopedScriptedDialogs dialogs;
  std::unique_ptr<TfrmQuarnel> window;

 private:
  TFormatSettings saved_formats_;
};

TEST_F(UnusualModelFileWindowTest, ANamedPipeInPlaceOfAModelFileIsReportedAndTheWindowGoesOn) {
  struct Case {
    const char* file;
    const char* reported_by;  // the report in the log pane
    bool loads;               // the model loads without the file
  };
  const Case cases[] = {
      {"Anlage.GA1", "TfrmQuarnel.LoadModell: ", false},
      {"Anlage.bmp", "TfrmQuarnel.LoadLayoutPicture: ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    test::ControlModel model;
    model.SetTrackSections(3);
    model.SetBitmap(400, 200);
    model.Write();
    const std::string path = model.Folder() / c.file;
    std::filesystem::remove(path);
    std::optional<test::NamedPipeFile> pipe(std::in_place, path);
    const std::string refusal = "\"" + path + "\" ist keine gewöhnliche Datei (eine benannte Pipe)";

    // Chosen in the open dialog of the first activation.
    dialogs.script.messages.clear();
    dialogs.script.inputs.push_back(model.IniPath());
    window = std::make_unique<TfrmQuarnel>();
    window->ShutdownPause = 0ms;
    window->DestroyPause = 0ms;
    window->show();
    EXPECT_TRUE(WaitUntil([&] { return Log().find(refusal) != std::string::npos && !window->IsBusy(); })) << Log();
    EXPECT_NE(Log().find(c.reported_by + refusal), std::string::npos) << Log();
    if (c.loads) {
      EXPECT_TRUE(dialogs.script.messages.empty());
      EXPECT_EQ(window->ModelName(), "Anlage");
      EXPECT_TRUE(window->Timer1->isActive());
    } else {
      EXPECT_EQ(dialogs.script.messages.size(), 1u);
      for (const std::string& message : dialogs.script.messages) {
        EXPECT_EQ(message.rfind("Das Modell konnte nicht geladen werden: ", 0), 0u) << message;
        EXPECT_NE(message.find(refusal), std::string::npos) << message;
      }
      EXPECT_EQ(window->ModelName(), "");
    }

    // With the file back the same window opens the model from its menu.
    pipe.reset();
    std::filesystem::remove(path);
    model.Write();
    dialogs.script.messages.clear();
    dialogs.script.inputs.push_back(model.IniPath());
    window->mnuOeffnen1->trigger();
    EXPECT_TRUE(WaitUntil([&] { return !window->IsBusy(); }));
    EXPECT_EQ(window->ModelName(), "Anlage");
    EXPECT_TRUE(dialogs.script.messages.empty());
    EXPECT_EQ(Log().find("ist keine gewöhnliche Datei"), std::string::npos) << Log();
    window.reset();
  }
}

}  // namespace
}  // namespace travon
