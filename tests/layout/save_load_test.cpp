// Saving and loading a whole model in the layout editor.
#include <QCryptographicHash>
#include <QToolBar>
#include <QLabel>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "core/gui/qt_dialogs.h"
#include "core/ini_file.h"
#include "editor/model/gl_components.h"
#include "tests/layout/editor_fixture.h"
#include "tests/support/modal_user.h"
#include "tests/support/named_pipe_file.h"
#include "tests/support/process_memory.h"

#ifndef LAYOUT_GOLDEN_DIR
#error "LAYOUT_GOLDEN_DIR names the folder of the golden files"
#endif

namespace travon::test {
namespace {

// A diagram of every element type, separators, an air line and one control of each class, with
// values other than the defaults.
void BuildEveryKind(TGlMatrix& m) {
  m.Cols = 40;
  m.Rows = 12;
  m.Width = 32;
  for (int type = 1; type <= 11; ++type) m.PlaceItem(type, type * 2, 1)->SetRotation(type);
  m.PlaceItem(11, 30, 8);
  m.PlaceItem(1, 5, 5);
  m.AddSeparatorAt(5 * 32 + 1, 5 * 32 + 16);   // left edge of the straight (rotation 0)
  m.AddSeparatorAt(6 * 32 - 1, 5 * 32 + 16);   // right edge
  m.AddAirLine({22, 1}, {30, 8});
  TGLMCompList& c = m.Comps;
  auto* label = static_cast<TGLMLabel*>(c.CreateByClassName({40, 60}, "TGLMLabel"));
  label->GANr = 12;
  label->Nr = 3;
  label->Text = "Bahnhof Gleis 1";
  auto* label2 = static_cast<TGLMLabel*>(c.CreateByClassName({40, 300}, "TGLMLabel"));
  label2->GANr = 12;  // the same section: one track section only
  auto* regler = static_cast<TGLMRegler*>(c.CreateByClassName({200, 200}, "TGLMRegler"));
  regler->IFCNr = 1;
  regler->Nr = 2;
  regler->GANr = 4;
  auto* ls = static_cast<TGLMLS*>(c.CreateByClassName({420, 200}, "TGLMLS"));
  ls->Nr = 7;
  ls->GANr = 5;
  auto* weiche = static_cast<TGLMRelBtn*>(c.CreateByClassName({500, 100}, "TGLMRelBtn"));
  weiche->Nr = 3;
  weiche->GANr = 6;
  weiche->WENr = 3;
  weiche->ZWNr = 7;
  auto* eku = c.CreateByClassName({560, 100}, "TGLMEkuBtn");
  eku->Nr = 3;
  auto* button = c.CreateByClassName({640, 100}, "TGLMButton");
  button->ModulAdr = 0x31;
  button->Nr = 15;
  button->Text = "Licht";
  c.CreateByClassName({700, 330}, "TGLMStaticText")->Text = "Schattenbahnhof";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string ReplaceAllText(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

class SaveLoad : public EditorTest {
 protected:
  // Saves through the save button, the dialog answering with file; no model is replaced, so
  // nothing is asked.
  void SaveAs(const std::string& file) {
    const std::size_t asked = dialogs.script.questions.size();
    dialogs.script.inputs.push_back(file);
    window->tbtnSave->trigger();
    EXPECT_EQ(dialogs.script.questions.size(), asked) << file;
  }
  // The same over an existing model: the question before it is replaced names its ".INI" and is
  // answered Yes.
  void SaveOver(const std::string& file) {
    const std::size_t asked = dialogs.script.questions.size();
    dialogs.script.answers.push_back(MsgResult::Yes);
    dialogs.script.inputs.push_back(file);
    window->tbtnSave->trigger();
    ASSERT_EQ(dialogs.script.questions.size(), asked + 1) << file;
    EXPECT_EQ(dialogs.script.questions.back(),
              OverwriteQuestion(std::filesystem::path(file).stem().string() + ".INI"));
  }
  std::string Model(const std::string& name) const { return folder / name; }
};

TEST_F(SaveLoad, SavedModelLoadsIntoAFreshWindowAsTheSameDiagram) {
  BuildEveryKind(window->Matrix);
  const std::vector<std::string> lines = window->Matrix.SaveToLines();
  std::filesystem::create_directory(folder / "Bahn");
  SaveAs(folder / "Bahn/Test.ini");
  EXPECT_EQ(window->ModelName, "Test");
  EXPECT_EQ(window->ModelPath, folder / "Bahn");
  EXPECT_EQ(window->ModelCaption, "Modell1");  // the caption of the model loaded before
  EXPECT_EQ(window->StatusPanels[2]->text().toStdString(), "Test on " + folder / "Bahn");
  for (const char* name : {"Test.INI", "Test.GLM", "Test.bmp", "Test.GA1"})
    EXPECT_TRUE(std::filesystem::exists(folder / ("Bahn/" + std::string(name)))) << name;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "Bahn"), {}), 4);  // no temporary left
  EXPECT_TRUE(dialogs.script.messages.empty());

  TempFolder other_folder;
  TfrmGleisMatrix other(other_folder.Path());
  other.SetScreenWidth(1280);
  other.show();
  other.LoadModell(folder / "Bahn/Test.GLM");  // any file of the model names it
  EXPECT_EQ(other.ModelName, "Test");
  EXPECT_EQ(other.Matrix.SaveToLines(), lines);
  EXPECT_EQ(other.Matrix.Comps.Count(), 8u);
  EXPECT_EQ(other.edRastCols->text(), "40");
  EXPECT_EQ(other.edRastRows->text(), "12");
  EXPECT_EQ(other.cboRaster->currentText(), "32");
  EXPECT_EQ(other.Picture().size(), QSize(40 * 32, 12 * 32));
  // One track section per section number of the labels: both labels carry 12.
  ASSERT_EQ(other.GleisNetz.GAs.Count(), 1);
  EXPECT_EQ(other.GleisNetz.GAs.Items(0)->Caption, "GA12");
}

TEST_F(SaveLoad, SavedFilesAreByteExact) {
  // A model that has more than the editor writes: those sections stay, old control sections go.
  std::filesystem::create_directory(folder / "Anlage");
  folder.Write("Anlage/Anlage.INI",
               "[]\r\nVersion=Quarnel 1.1; Travon 1.0; Mainfile of Model \r\nAutor=Zentavo 20141031\r\n\r\n"
               "[Modell]\r\nName=Alt\r\nOriginPath=/alt\r\nCaption=Meine Anlage\r\nDescription=Mit Schattenbahnhof\r\n\r\n"
               "[SignalTimer]\r\nTimer=250\r\n\r\n[lbl999]\r\nClassName=TLabel\r\n\r\n"
               "[Settings_IFK0]\r\nPort=/dev/ttyUSB0\r\n\r\n");
  window->LoadModell(folder / "Anlage/Anlage.INI");
  BuildEveryKind(window->Matrix);
  ASSERT_NO_FATAL_FAILURE(SaveOver(folder / "Anlage/Anlage.INI"));
  ASSERT_TRUE(dialogs.script.messages.empty());
  for (const char* name : {"Anlage.INI", "Anlage.GLM", "Anlage.GA1"}) {
    const std::string saved = ReplaceAllText(ReadFile(folder / ("Anlage/" + std::string(name))), folder.Path(), "@FOLDER@");
    const std::string golden = ReadFile(std::string(LAYOUT_GOLDEN_DIR) + "/" + name);
    EXPECT_EQ(saved, golden) << name;
    if (std::getenv("LAYOUT_WRITE_GOLDEN")) std::ofstream(std::string(LAYOUT_GOLDEN_DIR) + "/" + name, std::ios::binary) << saved;
  }
  // The bitmap: 1280 x 384 pixels of 24 bits, rows padded to 4 bytes, without grid, air lines
  // and controls; its bytes by their digest.
  const std::string bmp = ReadFile(folder / "Anlage/Anlage.bmp");
  EXPECT_EQ(bmp.size(), 54u + 1280u * 3u * 384u);
  EXPECT_EQ(QCryptographicHash::hash(QByteArray::fromStdString(bmp), QCryptographicHash::Sha256).toHex().toStdString(),
            "5635753473f33d159ff95e315279fa68ebe33670a94bae10d68e2dba6d998d88");
}

// The save makes the bitmap band by band: afterwards the editor holds its picture and no second
// image of the diagram. 160 x 80 cells of 32 pixels: a picture of 5120 x 2560 pixels, 52 MB.
TEST_F(SaveLoad, SaveKeepsNoSecondImageOfTheDiagram) {
  EnterField(window->edRastCols, "160");
  EnterField(window->edRastRows, "80");
  ASSERT_EQ(window->Picture().size(), QSize(5120, 2560));
  for (int i = 0; i < 400; ++i) window->Matrix.PlaceItem(1 + i % 11, (i * 7) % 160, (i * 3) % 80);
  window->Redraw();
  const long long picture_kib = window->Picture().sizeInBytes() / 1024;
  std::filesystem::create_directory(folder / "Gross");
  const long long before = ResidentKiB();
  ASSERT_GT(before, 0);
  SaveAs(folder / "Gross/Gross.ini");
  ASSERT_TRUE(dialogs.script.messages.empty());
  EXPECT_EQ(std::filesystem::file_size(folder / "Gross/Gross.bmp"), 54u + 5120u * 3u * 2560u);
  EXPECT_LT(ResidentKiB() - before, picture_kib / 4) << "resident before the save " << before << " KiB";
}

TEST_F(SaveLoad, LoadTakesRasterAndModelTextsFromTheFiles) {
  std::filesystem::create_directory(folder / "M");
  auto write_model = [&](const std::string& name, const std::string& modell, int width) {
    folder.Write("M/" + name + ".INI", "[Modell]\r\nName=" + name + "\r\n" + modell);
    folder.Write("M/" + name + ".GLM", "<GLMRaster>\r\nWidth=" + std::to_string(width) +
                                           "\r\nCols=30\r\nRows=10\r\n</GLMRaster>\r\n<GLMItems>\r\n1;1;2;2;0;-1\r\n</GLMItems>\r\n");
  };
  write_model("Vierzig", "Caption=Vier\r\nDescription=zig\r\n", 40);
  write_model("Zwanzig", "", 20);
  window->LoadModell(folder / "M/Vierzig.ini");
  EXPECT_EQ(window->cboRaster->currentText(), "40");
  EXPECT_EQ(window->Matrix.Width, 40);
  EXPECT_EQ(window->ModelCaption, "Vier");
  EXPECT_EQ(window->ModelDescription, "zig");
  // A hand-edited cell size that is no entry: "Kein Raster", the cells stay 20 wide; the texts
  // of the model before are not carried into this one.
  window->LoadModell(folder / "M/Zwanzig.INI");
  EXPECT_EQ(window->cboRaster->currentIndex(), 0);
  EXPECT_EQ(window->Matrix.Width, 20);
  EXPECT_EQ(window->Picture().size(), QSize(600, 200));
  EXPECT_EQ(window->ModelCaption, "");
  EXPECT_EQ(window->ModelDescription, "");
  EXPECT_EQ(window->edRastCols->text(), "30");

  // No INI: nothing changes. An INI without a diagram file: the diagram stays, with the new name.
  window->LoadModell(folder / "M/Fehlt.INI");
  EXPECT_EQ(window->ModelName, "Zwanzig");
  folder.Write("M/Nur.INI", "[Modell]\r\nCaption=Nur INI\r\n");
  window->LoadModell(folder / "M/Nur.INI");
  EXPECT_EQ(window->ModelName, "Nur");
  EXPECT_EQ(window->Matrix.Count(), 1u);
  EXPECT_EQ(window->StatusPanels[2]->text().toStdString(), "Nur on " + folder / "M");
}

TEST_F(SaveLoad, LoadButtonAsksForTheFileAndCancelChangesNothing) {
  std::filesystem::create_directory(folder / "M");
  folder.Write("M/Zwei.INI", "[Modell]\r\nCaption=Zwei\r\n");
  dialogs.script.inputs.push_back(std::nullopt);
  window->tbtnLoad->trigger();
  EXPECT_EQ(window->ModelName, "Modell1");
  dialogs.script.inputs.push_back(folder / "M/Zwei.INI");
  window->tbtnLoad->trigger();
  EXPECT_EQ(window->ModelName, "Zwei");
  EXPECT_EQ(window->BusyCount, 0);
  // Cancelling the save dialog writes nothing.
  dialogs.script.inputs.push_back(std::nullopt);
  window->tbtnSave->trigger();
  EXPECT_FALSE(std::filesystem::exists(folder / "M/Zwei.GLM"));
}

// Typing the model's name without its extension in the real save dialog: the question is asked
// for the INI file that the save would replace, and No leaves every file of that model as it was.
TEST_F(SaveLoad, TheSaveDialogAsksBeforeTheModelTypedWithoutExtensionIsReplaced) {
  BuildEveryKind(window->Matrix);
  SaveAs(folder / "Anlage.INI");
  const std::string old_ini = ReadFile(folder / "Anlage.INI"), old_glm = ReadFile(folder / "Anlage.GLM");
  const std::string old_ga1 = ReadFile(folder / "Anlage.GA1"), old_bmp = ReadFile(folder / "Anlage.bmp");
  window->tbtnNewMatrix->trigger();

  const auto installed = InstallQtDialogs();
  testing::ModalUser user;
  QWidget* save_button = window->ToolBar1->widgetForAction(window->tbtnSave);
  ASSERT_NE(save_button, nullptr);
  user.names = {"Anlage", std::nullopt};  // the dialog shows the model's folder
  user.answers = {QMessageBox::No};
  QTest::mouseClick(save_button, Qt::LeftButton);
  ASSERT_EQ(user.box_texts.size(), 1u);
  EXPECT_EQ(user.box_texts[0], "\"Anlage.INI\" ist bereits vorhanden.\nSoll die Datei ersetzt werden?");
  EXPECT_EQ(ReadFile(folder / "Anlage.INI"), old_ini);
  EXPECT_EQ(ReadFile(folder / "Anlage.GLM"), old_glm);
  EXPECT_EQ(ReadFile(folder / "Anlage.GA1"), old_ga1);
  EXPECT_EQ(ReadFile(folder / "Anlage.bmp"), old_bmp);

  user.names = {"Anlage"};
  user.answers = {QMessageBox::Yes};
  QTest::mouseClick(save_button, Qt::LeftButton);
  EXPECT_EQ(user.box_texts.size(), 2u);
  EXPECT_EQ(window->ModelName, "Anlage");
  EXPECT_NE(ReadFile(folder / "Anlage.GLM"), old_glm);  // the empty diagram replaced the old one
}

TEST_F(SaveLoad, FailedSaveNamesTheFileAndKeepsThePreviousModel) {
  BuildEveryKind(window->Matrix);
  const std::string ini = ModelFolder() + "/Modell1.INI";
  ASSERT_NO_FATAL_FAILURE(SaveOver(ini));
  ASSERT_TRUE(dialogs.script.messages.empty());
  const std::string old_ini = ReadFile(ini), old_glm = ReadFile(ModelFolder() + "/Modell1.GLM");

  // The track-section table cannot be written: nothing of the model changes. (It is a link to a
  // file in a folder where nobody, root included, can make a file.)
  std::filesystem::remove(ModelFolder() + "/Modell1.GA1");
  std::filesystem::create_symlink("/proc/self/cmdline", ModelFolder() + "/Modell1.GA1");
  const auto names = [this] {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(ModelFolder())) found.insert(entry.path().filename());
    return found;
  };
  const std::set<std::string> before = names();
  window->tbtnNewMatrix->trigger();
  ASSERT_NO_FATAL_FAILURE(SaveOver(ini));
  ASSERT_EQ(dialogs.script.messages.size(), 1u);
  EXPECT_NE(dialogs.script.messages[0].find("Modell1.GA1"), std::string::npos) << dialogs.script.messages[0];
  EXPECT_EQ(ReadFile(ini), old_ini);
  EXPECT_EQ(ReadFile(ModelFolder() + "/Modell1.GLM"), old_glm);
  EXPECT_EQ(names(), before);  // nothing staged stays

  // "Neu" then a save empties the diagram, the control sections and the table.
  std::filesystem::remove(ModelFolder() + "/Modell1.GA1");
  ASSERT_NO_FATAL_FAILURE(SaveOver(ini));
  TMemIniFile saved(ini);
  EXPECT_FALSE(saved.SectionExists("lbl1001"));
  EXPECT_TRUE(saved.SectionExists(""));  // the root section made at the first start stays
  EXPECT_NE(ReadFile(ModelFolder() + "/Modell1.GLM").find("<GLMItems>\r\n</GLMItems>"), std::string::npos);
  EXPECT_EQ(ReadFile(ModelFolder() + "/Modell1.GA1").find("GA12"), std::string::npos);
}

// ---- a model whose diagram file is damaged ----

// The files of a model (its name and any extension) in its folder, with the digests of their bytes.
std::map<std::string, std::string> ModelFiles(const std::string& folder, const std::string& name) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string file = entry.path().filename().string();
    if (!file.starts_with(name + ".")) continue;
    const QByteArray bytes = QByteArray::fromStdString(ReadFile(entry.path().string()));
    files[file] = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
  }
  return files;
}

// Line number n (from 0) after the start tag, within a diagram file written by the editor.
std::size_t RecordStart(const std::string& glm, const std::string& tag, int n) {
  std::size_t at = glm.find(tag + "\r\n");
  EXPECT_NE(at, std::string::npos) << tag;
  at += tag.size() + 2;
  for (int i = 0; i < n; ++i) at = glm.find("\r\n", at) + 2;
  return at;
}

struct Damage {
  const char* what;
  std::function<std::string(const std::string& glm)> apply;
};

const Damage kDamages[] = {
    {"empty", [](const std::string&) { return std::string(); }},
    {"file ends within the third item record",
     [](const std::string& glm) {
       const std::size_t record = RecordStart(glm, "<GLMItems>", 2);
       return glm.substr(0, glm.find(';', glm.find(';', record) + 1));
     }},
    {"separator record of two fields",
     [](const std::string& glm) {
       const std::size_t record = RecordStart(glm, "<GLMTrenner>", 0);
       const std::size_t cut = glm.find(';', glm.find(';', record) + 1);
       return glm.substr(0, cut) + glm.substr(glm.find("\r\n", cut));
     }},
};

class DamagedModel : public SaveLoad {
 protected:
  // A whole model saved by the editor: elements, separators, an air line, controls, sections.
  void MakeModel(const std::string& model_folder, const std::string& name) {
    std::filesystem::create_directories(model_folder);
    BuildEveryKind(window->Matrix);
    const std::string ini = model_folder + "/" + name + ".INI";
    if (std::filesystem::exists(ini))
      SaveOver(ini);
    else
      SaveAs(ini);
    for (const std::string& m : dialogs.script.messages) ADD_FAILURE() << m;
  }
  void Damage(const std::string& glm_file, const struct Damage& damage) {
    const std::string damaged = damage.apply(ReadFile(glm_file));
    std::ofstream(glm_file, std::ios::binary | std::ios::trunc) << damaged;
  }
  // Opens the save dialog and accepts the file name it proposes, which it gives back.
  void SaveAsProposed(std::string& proposed) {
    dialogs.script.inputs.push_back(std::nullopt);
    window->tbtnSave->trigger();
    ASSERT_FALSE(dialogs.script.save_proposals.empty());
    proposed = dialogs.script.save_proposals.back();
    SaveOver(proposed);
  }
  void LoadThroughButton(const std::string& file) {
    dialogs.script.inputs.push_back(file);
    window->tbtnLoad->trigger();
  }
  // The one report so far mentions every text; the reports are cleared.
  void ExpectOneReport(std::initializer_list<std::string> texts) {
    ASSERT_EQ(dialogs.script.messages.size(), 1u);
    for (const std::string& text : texts)
      EXPECT_NE(dialogs.script.messages[0].find(text), std::string::npos) << text << " in " << dialogs.script.messages[0];
    dialogs.script.messages.clear();
  }
};

TEST_F(DamagedModel, LoadedWhileAnotherModelIsOpenItsFilesAreNotSavedOver) {
  for (const struct Damage& damage : kDamages) {
    SCOPED_TRACE(damage.what);
    const std::string bad = folder / "Kaputt", good = folder / "Gut";
    Start();
    ASSERT_NO_FATAL_FAILURE(MakeModel(bad, "Kaputt"));
    Damage(bad + "/Kaputt.GLM", damage);
    const auto bad_files = ModelFiles(bad, "Kaputt");
    ASSERT_EQ(bad_files.size(), 4u);

    Start();
    window->Matrix.PlaceItem(1, 3, 3);
    std::filesystem::create_directories(good);
    SaveAs(good + "/Gut.INI");
    const std::vector<std::string> shown = window->Matrix.SaveToLines();
    LoadThroughButton(bad + "/Kaputt.INI");
    ASSERT_NO_FATAL_FAILURE(ExpectOneReport({bad + "/Kaputt.GLM"}));
    // The previous model stays whole: its diagram, its name and its folder.
    EXPECT_EQ(window->Matrix.SaveToLines(), shown);
    EXPECT_EQ(window->ModelName, "Gut");
    EXPECT_EQ(window->StatusPanels[2]->text().toStdString(), "Gut on " + good);
    std::string proposed;
    ASSERT_NO_FATAL_FAILURE(SaveAsProposed(proposed));
    EXPECT_EQ(proposed, good + "/Gut.INI");
    EXPECT_TRUE(dialogs.script.messages.empty());
    EXPECT_EQ(ModelFiles(bad, "Kaputt"), bad_files);

    // Chosen by hand, the damaged model's files are refused with a report naming them.
    ASSERT_NO_FATAL_FAILURE(SaveOver(bad + "/Kaputt.ini"));
    ASSERT_NO_FATAL_FAILURE(
        ExpectOneReport({bad + "/Kaputt.INI", bad + "/Kaputt.GLM", bad + "/Kaputt.bmp", bad + "/Kaputt.GA1"}));
    EXPECT_EQ(ModelFiles(bad, "Kaputt"), bad_files);
    EXPECT_EQ(window->ModelName, "Gut");
    // Another name is taken.
    SaveAs(good + "/Anders.INI");
    EXPECT_TRUE(dialogs.script.messages.empty());
    EXPECT_EQ(window->ModelName, "Anders");
    EXPECT_EQ(ModelFiles(good, "Anders").size(), 4u);
    std::filesystem::remove_all(bad);
    std::filesystem::remove_all(good);
  }
}

TEST_F(DamagedModel, FreshlyStartedEditorDoesNotSaveOverTheDamagedModel) {
  for (const struct Damage& damage : kDamages) {
    SCOPED_TRACE(damage.what);
    // Loaded after the start.
    const std::string bad = folder / "Kaputt";
    Start();
    ASSERT_NO_FATAL_FAILURE(MakeModel(bad, "Kaputt"));
    Damage(bad + "/Kaputt.GLM", damage);
    const auto bad_files = ModelFiles(bad, "Kaputt");
    Start();
    LoadThroughButton(bad + "/Kaputt.INI");
    ASSERT_NO_FATAL_FAILURE(ExpectOneReport({bad + "/Kaputt.GLM"}));
    EXPECT_EQ(window->Matrix.Count(), 0u);
    std::string proposed;
    ASSERT_NO_FATAL_FAILURE(SaveAsProposed(proposed));
    EXPECT_EQ(proposed, ModelFolder() + "/Modell1.INI");
    EXPECT_EQ(ModelFiles(bad, "Kaputt"), bad_files);
    std::filesystem::remove_all(bad);

    // The default model itself, loaded at the start.
    ASSERT_NO_FATAL_FAILURE(MakeModel(ModelFolder(), "Modell1"));
    Damage(ModelFolder() + "/Modell1.GLM", damage);
    const auto default_files = ModelFiles(ModelFolder(), "Modell1");
    Start();
    ASSERT_NO_FATAL_FAILURE(ExpectOneReport({ModelFolder() + "/Modell1.GLM"}));
    ASSERT_NO_FATAL_FAILURE(SaveAsProposed(proposed));
    EXPECT_EQ(proposed, ModelFolder() + "/Modell1.INI");
    ASSERT_NO_FATAL_FAILURE(ExpectOneReport(
        {ModelFolder() + "/Modell1.INI", ModelFolder() + "/Modell1.GLM", ModelFolder() + "/Modell1.GA1"}));
    EXPECT_EQ(ModelFiles(ModelFolder(), "Modell1"), default_files);
    std::filesystem::remove_all(ModelFolder());
  }
}

// A named pipe in place of the diagram file is refused at once with a report naming it; the
// previous model stays, and the editor goes on saving it.
TEST_F(DamagedModel, ANamedPipeInPlaceOfTheDiagramFileIsReportedAndTheEditorGoesOn) {
  const std::string bad = folder / "Rohr", good = folder / "Gut";
  ASSERT_NO_FATAL_FAILURE(MakeModel(bad, "Rohr"));
  std::filesystem::remove(bad + "/Rohr.GLM");
  const NamedPipeFile pipe(bad + "/Rohr.GLM");

  Start();
  window->Matrix.PlaceItem(1, 3, 3);
  std::filesystem::create_directories(good);
  SaveAs(good + "/Gut.INI");
  const std::vector<std::string> shown = window->Matrix.SaveToLines();
  LoadThroughButton(bad + "/Rohr.INI");
  ASSERT_NO_FATAL_FAILURE(
      ExpectOneReport({"\"" + bad + "/Rohr.GLM\" ist keine gewöhnliche Datei (eine benannte Pipe)"}));
  EXPECT_EQ(window->Matrix.SaveToLines(), shown);
  EXPECT_EQ(window->ModelName, "Gut");
  SaveAs(good + "/Anders.INI");
  EXPECT_TRUE(dialogs.script.messages.empty());
  EXPECT_EQ(ModelFiles(good, "Anders").size(), 4u);
}

// The question before a model is replaced belongs to every save dialog, also to one that does not
// ask by itself (here the scripted one): it names the ".INI" that will be written, and No goes back
// to the dialog with the name as typed.
TEST_F(SaveLoad, SavingOverAModelAsksFirstAndNoGoesBackToTheDialog) {
  BuildEveryKind(window->Matrix);
  const auto before = ModelFiles(ModelFolder(), "Modell1");
  ASSERT_EQ(before.size(), 1u);  // the INI file made at the first start
  dialogs.script.inputs = {ModelFolder() + "/Modell1", std::nullopt};
  dialogs.script.answers = {MsgResult::No};
  window->tbtnSave->trigger();
  EXPECT_EQ(dialogs.script.questions, std::vector<std::string>{OverwriteQuestion("Modell1.INI")});
  ASSERT_EQ(dialogs.script.save_proposals.size(), 2u);
  EXPECT_EQ(dialogs.script.save_proposals[1], ModelFolder() + "/Modell1");
  EXPECT_EQ(ModelFiles(ModelFolder(), "Modell1"), before);

  dialogs.script.inputs = {ModelFolder() + "/Modell1"};
  dialogs.script.answers = {MsgResult::Yes};
  window->tbtnSave->trigger();
  EXPECT_EQ(dialogs.script.questions.size(), 2u);
  EXPECT_EQ(ModelFiles(ModelFolder(), "Modell1").size(), 4u);
  EXPECT_NE(ReadFile(ModelFolder() + "/Modell1.INI").find("[lbl1001]"), std::string::npos);
  EXPECT_TRUE(dialogs.script.messages.empty());
}

}  // namespace
}  // namespace travon::test
