// The committed demo model (models/Demo) loads with the programs' own loaders, holds what the
// control program needs, and is what the generator writes today.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "bus/base_modul.h"
#include "bus/moduls_list.h"
#include "bus/rs485_ifc.h"
#include "core/ini_file.h"
#include "core/track_network.h"
#include "dispatcher/track_users.h"
#include "editor/model/gl_matrix.h"
#include "tests/support/child_process.h"
#include "tests/support/error_log.h"
#include "tests/support/temp_folder.h"
#include "tools/demo_model.h"

namespace travon {
namespace {

// This is a path prefix; each loader adds its own extension, and the track network takes ".*".
const std::string kDemo = std::string(TRAVON_SOURCE_DIR) + "/models/Demo/Demo";

TEST(DemoModelTest, LoadsWithTheProgramsLoaders) {
  // Reports collected during loading fail the test at its end.
  test::ErrorLog errors;

  TModulsList list;
  ASSERT_TRUE(list.LoadFromFile(kDemo + ".INI"));
  ASSERT_EQ(list.InterfaceCount(), 1);
  TRS485IFC* ifc = list.GetInterface(0);
  EXPECT_EQ(ifc->GetCom(), DemoModelPort);
  std::map<int, std::string> cards;
  // Maps each card address to its class name, so the hints below can be checked against cards that
  // really exist.
  for (int i = 0; i < ifc->Count(); ++i) cards[ifc->Items(i)->Address] = ifc->Items(i)->ClassName();
  EXPECT_EQ(cards, (std::map<int, std::string>{{0x01, "TIFCPorts"}, {0x20, "TDun01"}, {0x30, "TVex02"}}));

  TGleisNetz net;
  net.LoadFromFile(kDemo + ".*");
  ASSERT_EQ(net.GAs.Count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(net.GAs.Items(i)->GANr, i + 1);
  EXPECT_EQ(net.Punkte.Count(), 5);
  ASSERT_EQ(net.Spuren.Count(), 7);
  EXPECT_EQ(net.Spuren.Items(0)->Poly, "224,304;512,304");

  TGAUserList users;
  users.LoadFromFile(kDemo + ".USR");
  ASSERT_EQ(users.Count(), 2);
  EXPECT_EQ(users.Items(1)->Caption, "Güterzug");
  EXPECT_EQ(users.Items(1)->Description, "Dampflok mit drei Wagen; hält auf Gleis 2");

  TGlMatrix matrix;
  ASSERT_TRUE(matrix.LoadFromFile(kDemo + ".GLM"));
  EXPECT_EQ(matrix.Width, 32);
  EXPECT_GT(matrix.Count(), 50u);
  EXPECT_EQ(matrix.Trenner.Count(), 5u);
  EXPECT_EQ(matrix.Comps.Count(), 17u);
  EXPECT_TRUE(std::filesystem::exists(kDemo + ".bmp"));

  // Every live-control kind, each hint a full bus address code the cards accept: detectors and
  // throttles from 1, outputs of the card that is at that address.
  const TMemIniFile ini(kDemo + ".INI");
  std::set<std::string> kinds;
  for (const std::string& section : ini.ReadSections()) {
    const std::string class_name = ini.ReadString(section, "ClassName", "");
    const std::string hint = ini.ReadString(section, "Hint", "");
    // Sections without a class name, the interface settings and the module sections are skipped.
    // Static texts only count as a kind and need no hint.
    if (class_name.empty() || section.rfind("Settings_IFK", 0) == 0 || section.rfind("Modul_", 0) == 0) continue;
    kinds.insert(class_name);
    if (class_name == "TStaticText") continue;
    ASSERT_GE(hint.size(), 8u) << section;
    // The last six characters of a hint are "00", then the card address in hex, then the channel
    // in hex. A hint ending in "002001" names card 0x20, channel 1.
    const std::string fields = hint.substr(hint.size() - 6);
    const int card = std::stoi(fields.substr(2, 2), nullptr, 16);
    const int channel = std::stoi(fields.substr(4, 2), nullptr, 16);
    EXPECT_EQ(fields.substr(0, 2), "00") << section;
    ASSERT_TRUE(cards.count(card)) << section << " " << hint;
    // Detector, throttle and "LS" hints must point at the TDun01 card, with a channel of 1 or
    // more.
    if (hint.rfind("GBM", 0) == 0 || hint.rfind("FR", 0) == 0 || hint.rfind("LS", 0) == 0) {
      EXPECT_EQ(cards[card], "TDun01") << section;
      EXPECT_GE(channel, 1) << section;
    }
  }
  // The kinds must be exactly these six classes, no more and no fewer.
  EXPECT_EQ(kinds, (std::set<std::string>{"TStaticText", "TLabel", "TSpeedButton", "TButton", "TSpeedi",
                                          "TComboBox"}));
  for (const std::string& text : errors.Texts()) ADD_FAILURE() << "unexpected report: " << text;
}

TEST(DemoModelTest, TheGeneratorWritesTheCommittedFiles) {
  test::TempFolder folder;
  std::string error;
  ASSERT_TRUE(WriteDemoModel(folder.Path(), error)) << error;
  // Each file the generator writes is compared byte for byte with the committed one.
  for (const char* ext : {".INI", ".GLM", ".bmp", ".GA1", ".GA2", ".GA3", ".USR"}) {
    std::string written = folder.Read(std::string(DemoModelName) + ext);
    std::ifstream in(kDemo + ext, std::ios::binary);
    const std::string committed(std::istreambuf_iterator<char>(in), {});
    if (std::string(ext) == ".INI") {
      // The model's folder of origin is where it was written.
      const std::string from = "OriginPath=" + folder.Path();
      ASSERT_NE(written.find(from), std::string::npos);
      written.replace(written.find(from), from.size(), "OriginPath=models/Demo");
    }
    EXPECT_TRUE(written == committed) << ext << " differs: run build/tools/MakeDemoModel models/Demo";
  }
}

// The tool runs before any main thread is declared: a folder it cannot make is told on stderr and
// ends the tool with a failure, not with a crash.
TEST(DemoModelTest, TheToolReportsAFolderItCannotMakeAndFails) {
  test::TempFolder folder;
  // A regular file stands where a parent folder is needed, so the tool cannot create its target
  // folder.
  folder.Write("plain", "a regular file, not a folder");
  test::ChildProcess tool(TRAVON_MAKE_DEMO_PATH, {folder / "plain/Demo"});
  // Waits up to 60 seconds; an empty result means the tool never ended.
  const std::optional<int> status = tool.WaitForEnd(std::chrono::seconds(60));
  ASSERT_TRUE(status.has_value()) << "MakeDemoModel did not end";
  // A signal would mean a crash. The tool must instead exit with a non-zero status and name both
  // itself and the folder on stderr.
  ASSERT_FALSE(WIFSIGNALED(*status)) << "ended by signal " << WTERMSIG(*status) << "; stderr: " << tool.Errors();
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_NE(WEXITSTATUS(*status), 0);
  EXPECT_NE(tool.Errors().find("MakeDemoModel: "), std::string::npos) << tool.Errors();
  EXPECT_NE(tool.Errors().find(folder / "plain/Demo"), std::string::npos) << tool.Errors();
}

}  // namespace
}  // namespace travon
