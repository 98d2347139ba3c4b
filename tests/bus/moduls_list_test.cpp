/*
 * Tests how TModulsList keeps a bus model as one list of entries, each interface (Kind 1) followed
 * by its cards (Kind 2). LoadFromFile and Save_ToFile turn that list into INI sections and back.
 * AddInterface and AddModule build entries by class name, and RemoveItem and Clear take entries
 * away, closing card dialogs as they go. Each test works in its own TempFolder. A test::ErrorLog
 * made in the test catches the reports the list sends, each with its text and kind. Tests with a
 * CardSimulator need SetMainThread, and some need WaitRunningJobs, because interfaces hand work to
 * the main thread.
 */
#include "bus/moduls_list.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bus/bus_master.h"
#include "bus/dun01.h"
#include "bus/ifc_ports.h"
#include "bus/rs485_dummy.h"
#include "bus/rs485_ifc.h"
#include "bus/vex01.h"
#include "bus/vex02.h"
#include "core/error_channel.h"
#include "core/main_thread.h"
#include "tests/support/card_simulator.h"
#include "tests/support/error_log.h"
#include "tests/support/temp_folder.h"

namespace travon {
namespace {

// Two interfaces with cards of every type, other sections around them, and sections that the
// reader skips: a card beyond ModulCount, a card of another interface, a foreign class, a
// negative interface number.
const char kModelIni[] =
    "[Modell]\r\n"
    "Name=Anlage\r\n"
    "\r\n"
    "[Settings_IFK0]\r\n"
    "ClassName= TSer485BusIFC \r\n"
    "Com=/dev/ttyUSB0\r\n"
    "Baud=19200\r\n"
    "ModulCount=3\r\n"
    "IFCNr=0\r\n"
    "Adresse=$01\r\n"
    "Enabled=-1\r\n"
    "Hinweis=Keller\r\n"
    "ChipIdent=\r\n"
    "Timeout=300\r\n"
    "PollPriority=0\r\n"
    "Bezeichnung=Hauptbus\r\n"
    "\r\n"
    "[Modul_0_0]\r\n"
    "Adresse=$21\r\n"
    "ClassName=TVex02\r\n"
    "IFCNr=0\r\n"
    "Enabled=-1\r\n"
    "Polling=0\r\n"
    "Bezeichnung=Weichen Nord\r\n"
    "Hinweis=Br\xFC" "cke\r\n"
    "\r\n"
    "[Modul_0_1]\r\n"
    "Adresse=34\r\n"
    "ClassName=tvex2\r\n"
    "IFCNr=0\r\n"
    "Enabled=0\r\n"
    "\r\n"
    "[Modul_0_2]\r\n"
    "Adresse=$40\r\n"
    "ClassName=TDun01\r\n"
    "IFCNr=0\r\n"
    "\r\n"
    "[Modul_0_3]\r\n"
    "Adresse=$41\r\n"
    "ClassName=TVex01\r\n"
    "IFCNr=0\r\n"
    "\r\n"
    "[GBM002000]\r\n"
    "Hint=GBM002000\r\n"
    "\r\n"
    "[Settings_IFK1]\r\n"
    "ClassName=TRS485IFC\r\n"
    "Com=COM3\r\n"
    "Baud=9600\r\n"
    "ModulCount=5\r\n"
    "IFCNr=1\r\n"
    "\r\n"
    "[Modul_1_0]\r\n"
    "Adresse=$31\r\n"
    "ClassName=TVex01\r\n"
    "IFCNr=1\r\n"
    "\r\n"
    "[Modul_1_1]\r\n"
    "Adresse=1\r\n"
    "ClassName=TORB485SP8W\r\n"
    "IFCNr=1\r\n"
    "\r\n"
    "[Modul_1_2]\r\n"
    "Adresse=$50\r\n"
    "ClassName=TFoo\r\n"
    "IFCNr=1\r\n"
    "\r\n"
    "[Modul_1_3]\r\n"
    "Adresse=$51\r\n"
    "ClassName=TVex01\r\n"
    "IFCNr=0\r\n"
    "\r\n"
    "[Modul_1_4]\r\n"
    "Adresse=$52\r\n"
    "ClassName=Vex01\r\n"
    "IFCNr=1\r\n"
    "\r\n"
    "[Settings_IFK7]\r\n"
    "ClassName=TOtherIFC\r\n"
    "IFCNr=7\r\n"
    "\r\n"
    "[Settings_IFK8]\r\n"
    "ClassName=TRS485IFC\r\n"
    "IFCNr=-1\r\n"
    "\r\n"
    "[SignalTimer]\r\n"
    "Timer=100\r\n"
    "\r\n";

// The fixture only gives each test a fresh folder; every list is built inside the test itself.
class ModulsListTest : public ::testing::Test {
 protected:
  // dir_ / name yields the path as a std::string, which is why it is compared with and joined to
  // plain strings below.
  test::TempFolder dir_;
};

// kModelIni gives 8 entries: interface 0 with Modul_0_0..0_2, since ModulCount=3 leaves out 0_3.
// It also gives interface 1 with 1_0, 1_1 and 1_2; 1_3 names IFCNr=0, and the class Vex01 of 1_4
// lacks the leading T.
TEST_F(ModulsListTest, LoadBuildsInterfacesAndCardsOfEveryType) {
  dir_.Write("Anlage.INI", kModelIni);
  test::ErrorLog errors;
  TModulsList list;
  EXPECT_TRUE(list.LoadFromFile((dir_ / "Anlage.INI")));
  EXPECT_TRUE(errors.entries.empty());

  ASSERT_EQ(list.Count(), 8);
  ASSERT_EQ(list.InterfaceCount(), 2);
  // Entries are in file order: an interface, then its cards, so the two interfaces sit at indexes
  // 0 and 4.
  const std::vector<std::uint8_t> kinds{1, 2, 2, 2, 1, 2, 2, 2};
  for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Item(i).Kind, kinds[static_cast<std::size_t>(i)]) << i;

  TRS485IFC* ifc0 = list.GetInterface(0);
  ASSERT_NE(ifc0, nullptr);
  EXPECT_EQ(list.GetInterfaceItem(0), &list.Item(0));
  EXPECT_EQ(ifc0->GetIFCNr(), 0);
  EXPECT_EQ(ifc0->GetCom(), "/dev/ttyUSB0");
  EXPECT_EQ(ifc0->GetBaud(), 19200u);
  // "$01" is read as hexadecimal; a value without "$" is decimal (see Adresse=34 below).
  EXPECT_EQ(ifc0->Adresse, 1);
  EXPECT_TRUE(ifc0->GetEnabled());
  // Enabled=-1 is read as true, but loading never switches an interface on.
  EXPECT_FALSE(ifc0->GetActive());
  EXPECT_EQ(ifc0->Hinweis, "Keller");
  EXPECT_EQ(ifc0->Caption, "Hauptbus");
  EXPECT_EQ(ifc0->BusMaster->Timeout.load(), 300u);
  EXPECT_EQ(ifc0->BusMaster->GetPollPriority(), 1u);  // 0 is raised to 1
  ASSERT_EQ(ifc0->Count(), 3);

  auto* vex02 = dynamic_cast<TVex02*>(list.Item(1).Module);
  ASSERT_NE(vex02, nullptr);
  EXPECT_EQ(list.Item(1).Interface, ifc0);
  EXPECT_EQ(vex02->Address, 0x21);
  EXPECT_EQ(vex02->Caption, "Weichen Nord");
  // The file's single byte 0xFC comes back as the two bytes C3 BC, so text read from the file is
  // converted to UTF-8.
  EXPECT_EQ(vex02->Hinweis, "Br\xC3\xBC" "cke");
  EXPECT_TRUE(vex02->Enabled);
  EXPECT_FALSE(vex02->Polling);
  EXPECT_FALSE(vex02->Active);
  EXPECT_EQ(vex02->BusMaster, ifc0->BusMaster.get());
  auto* vex2 = dynamic_cast<TVex02*>(list.Item(2).Module);
  ASSERT_NE(vex2, nullptr);
  // The lower-case "tvex2" still builds a TVex02, so the loader matches class names whatever their
  // case.
  EXPECT_EQ(vex2->Address, 34);
  EXPECT_FALSE(vex2->Enabled);
  // Polling is missing from this section and defaults to true; Polling=0 above gave false.
  EXPECT_TRUE(vex2->Polling);
  EXPECT_NE(dynamic_cast<TDun01*>(list.Item(3).Module), nullptr);

  TRS485IFC* ifc1 = list.GetInterface(1);
  ASSERT_NE(ifc1, nullptr);
  EXPECT_EQ(ifc1->GetIFCNr(), 1);
  EXPECT_EQ(ifc1->GetCom(), "COM3");
  // Without Enabled and Bezeichnung the interface stays disabled and gets the default caption.
  EXPECT_FALSE(ifc1->GetEnabled());
  EXPECT_EQ(ifc1->Caption, "Virtuelles Interface, Class Busmaster= TSer485BusMaster");
  // With no Timeout or PollPriority keys the defaults 200 and 10 apply, unlike the 300 and 1 read
  // for interface 0.
  EXPECT_EQ(ifc1->BusMaster->Timeout.load(), 200u);
  EXPECT_EQ(ifc1->BusMaster->GetPollPriority(), 10u);
  EXPECT_NE(dynamic_cast<TVex01*>(list.Item(5).Module), nullptr);
  EXPECT_NE(dynamic_cast<TIFCPorts*>(list.Item(6).Module), nullptr);
  EXPECT_NE(dynamic_cast<TRS485Dummy*>(list.Item(7).Module), nullptr);
  EXPECT_EQ(list.Item(7).Module->Address, 0x50);
  EXPECT_EQ(ifc1->Count(), 3);

  // GetInterface takes the interface number; 2 and -1 name none, because the TOtherIFC section and
  // the one with IFCNr=-1 were skipped.
  EXPECT_EQ(list.GetInterface(2), nullptr);
  EXPECT_EQ(list.GetInterface(-1), nullptr);
  // Index functions give the position in the whole entry list, not among the interfaces or the
  // cards only.
  EXPECT_EQ(list.IndexOfInterface(ifc1), 4);
  EXPECT_EQ(list.IndexOfModule(vex2), 2);
  EXPECT_EQ(list.FindModuleItem(vex2), &list.Item(2));
  EXPECT_EQ(list.FindInterfaceItem(ifc1), &list.Item(4));
  EXPECT_EQ(list.IndexOfModule(nullptr), -1);
}

// AddModule matches upper-case names only: the mixed-case "TVex02" falls through to TRS485Dummy
// like TFOO. "T" alone, the empty name and a name without the leading T make no card at all.
TEST_F(ModulsListTest, FactoryFollowsTheClassName) {
  struct FactoryCase {
    const char* name;
    const char* made;  // class name of the card, "" for none
  };
  const FactoryCase cases[] = {
      {"TDUN01", "TDun01"},       {"TVEX01", "TVex01"},        {"TVEX2", "TVex02"},
      {"TVEX02", "TVex02"},       {"TORB485SP8W", "TIFCPorts"}, {"TIFCPORTS", "TIFCPorts"},
      {"TFOO", "TRS485Dummy"},    {"TRS485DUMMY", "TRS485Dummy"}, {"TVex02", "TRS485Dummy"},
      {"T", ""},                  {"", ""},                    {"VEX02", ""},
  };
  TModulsList list;
  TRS485IFC* ifc = list.AddInterface("TRS485IFC")->Interface;
  int address = 0;
  for (const FactoryCase& c : cases) {
    // Each case gets its own address, 1 to 12, so no card is refused as a duplicate on the one
    // interface.
    TModulsItem* item = list.AddModule(c.name, ifc, ++address);
    if (*c.made == '\0') {
      EXPECT_EQ(item, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(item, nullptr) << c.name;
    EXPECT_EQ(item->Kind, 2);
    EXPECT_EQ(item->Module->ClassName(), c.made) << c.name;
    EXPECT_EQ(item->Module->Address, address);
  }
  // Card addresses must lie in 0..255; 256 and -1 throw instead of returning null.
  EXPECT_THROW(list.AddModule("TVEX02", ifc, 256), std::out_of_range);
  EXPECT_THROW(list.AddModule("TVEX02", ifc, -1), std::out_of_range);
  // A card needs an interface: a null one yields no entry.
  EXPECT_EQ(list.AddModule("TVEX02", nullptr, 5), nullptr);

  // Interface class names are matched whatever their case, and an unknown class yields no entry.
  EXPECT_EQ(list.AddInterface("TFoo"), nullptr);
  ASSERT_NE(list.AddInterface("tser485busifc"), nullptr);
  // Interfaces are numbered in the order they are added, so the second one gets IFCNr 1.
  EXPECT_EQ(list.GetInterface(1)->GetIFCNr(), 1);
}

// Loading stops at the first damaged value and reports it once, naming the file and the section.
// Entries read before that value stay in the list, including an interface whose own value was
// damaged.
TEST_F(ModulsListTest, LoadStopsAtDamagedValuesWithAReportKeepingWhatWasRead) {
  struct DamagedCase {
    const char* text;
    int entries;         // entries read before the damaged value
    const char* report;  // what the report names after the file
  };
  const DamagedCase cases[] = {
      {"[Settings_IFK0]\r\nClassName=TRS485IFC\r\nIFCNr=0\r\nModulCount=2\r\n[Modul_0_0]\r\nAdresse=$21\r\n"
       "ClassName=TVex01\r\nIFCNr=0\r\n[Modul_0_1]\r\nAdresse=300\r\nClassName=TVex01\r\nIFCNr=0\r\n"
       "[Settings_IFK1]\r\nClassName=TRS485IFC\r\nIFCNr=1\r\n",
       2, "[Modul_0_1] Moduladresse 300 au\xC3\x9F" "erhalb 0..255"},
      {"[Settings_IFK0]\r\nClassName=TRS485IFC\r\nIFCNr=0\r\nModulCount=1\r\n[Modul_0_0]\r\nAdresse=-1\r\n"
       "ClassName=TFoo\r\nIFCNr=0\r\n",
       1, "[Modul_0_0] Moduladresse -1 au\xC3\x9F" "erhalb 0..255"},
      {"[Settings_IFK0]\r\nClassName=TRS485IFC\r\nIFCNr=0\r\nBaud=-1\r\n[Settings_IFK1]\r\nClassName=TRS485IFC\r\n"
       "IFCNr=1\r\n",
       1, "[Settings_IFK0] Baud=-1 ist negativ"},
      {"[Settings_IFK0]\r\nClassName=TRS485IFC\r\nIFCNr=0\r\nTimeout=-5\r\n", 1,
       "[Settings_IFK0] Timeout=-5 ist negativ"},
      {"[Settings_IFK0]\r\nClassName=TRS485IFC\r\nIFCNr=0\r\nPollPriority=-2\r\n", 1,
       "[Settings_IFK0] PollPriority=-2 ist negativ"},
  };
  const std::string file = dir_ / "kaputt.ini";
  for (const DamagedCase& c : cases) {
    dir_.Write("kaputt.ini", c.text);
    test::ErrorLog errors;
    TModulsList list;
    EXPECT_FALSE(list.LoadFromFile(file)) << c.text;
    // Each text ends before the second interface would be read, so only the first interface is
    // ever in the list.
    EXPECT_EQ(list.InterfaceCount(), 1) << c.text;
    EXPECT_EQ(list.Count(), c.entries) << c.text;
    ASSERT_EQ(errors.entries.size(), 1u) << c.text;
    // The report is the method name, the file path and the cause, each part separated by ": ".
    EXPECT_EQ(errors.entries[0].text, "TModulsList.LoadFromFile: " + file + ": " + c.report);
    EXPECT_EQ(errors.entries[0].kind, mkError);
  }

  // A missing file loads as an empty model without a report, and the interface added first is
  // gone: loading clears the list before it reads.
  test::ErrorLog errors;
  TModulsList list;
  list.AddInterface("TRS485IFC");
  EXPECT_TRUE(list.LoadFromFile((dir_ / "fehlt.ini")));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(errors.entries.empty());

  // The folder is named with ".INI" but loaded as ".ini"; the loader finds it whatever the case of
  // the extension, fails to read it and names the path it found.
  std::filesystem::create_directories((dir_ / "Ordner.INI"));
  list.AddInterface("TRS485IFC");
  EXPECT_FALSE(list.LoadFromFile((dir_ / "Ordner.ini")));
  EXPECT_EQ(list.Count(), 0);
  ASSERT_EQ(errors.entries.size(), 1u);
  EXPECT_EQ(errors.entries[0].text.rfind("TModulsList.LoadFromFile: " + (dir_ / "Ordner.INI") + ": ", 0), 0u)
      << errors.entries[0].text;
}

// A load that stopped at card address 300 did not read that card nor anything after it: a save
// over that file would erase them, so it is refused; another name is written as usual.
TEST_F(ModulsListTest, TheFileOfAnIncompleteLoadIsNotSavedOver) {
  const std::string damaged =
      "[Settings_IFK0]\r\nClassName=TRS485IFC\r\nIFCNr=0\r\nModulCount=3\r\n[Modul_0_0]\r\nAdresse=$21\r\n"
      "ClassName=TVex01\r\nIFCNr=0\r\n[Modul_0_1]\r\nAdresse=300\r\nClassName=TVex01\r\nIFCNr=0\r\n"
      "[Modul_0_2]\r\nAdresse=$23\r\nClassName=TVex02\r\nIFCNr=0\r\n"
      "[Settings_IFK1]\r\nClassName=TRS485IFC\r\nIFCNr=1\r\n";
  dir_.Write("Anlage.INI", damaged);
  TModulsList list;
  test::ErrorLog errors;
  EXPECT_FALSE(list.LoadFromFile(dir_ / "Anlage.INI"));
  // The list remembers the path of a load that stopped early, so later saves can be checked
  // against it.
  EXPECT_EQ(list.IncompleteLoadFile(), dir_ / "Anlage.INI");
  errors.entries.clear();

  // The same name, the name in another case and a path through "./" are all taken as that file and
  // refused; the file keeps its damaged content.
  for (const std::string& name : {std::string("Anlage.INI"), std::string("anlage.ini"), std::string("./Anlage.ini")}) {
    EXPECT_FALSE(list.Save_ToFile(dir_ / name)) << name;
    ASSERT_EQ(errors.entries.size(), 1u) << name;
    EXPECT_EQ(errors.entries[0].text.rfind("TModulsList.Save_ToFile: " + (dir_ / "Anlage.INI") + " wurde nur teilweise", 0),
              0u)
        << errors.entries[0].text;
    EXPECT_EQ(errors.entries[0].kind, mkError);
    EXPECT_EQ(dir_.Read("Anlage.INI"), damaged);
    errors.entries.clear();
  }

  // Any other name saves what was read: interface 0 with its one card Modul_0_0.
  EXPECT_TRUE(list.Save_ToFile(dir_ / "Kopie.INI"));
  EXPECT_TRUE(errors.entries.empty());
  EXPECT_NE(dir_.Read("Kopie.INI").find("[Modul_0_0]"), std::string::npos);

  // A complete load lifts the refusal.
  EXPECT_TRUE(list.LoadFromFile(dir_ / "Kopie.INI"));
  EXPECT_EQ(list.IncompleteLoadFile(), "");
  EXPECT_TRUE(list.Save_ToFile(dir_ / "Kopie.INI"));
}

// ModulCount=2147483647 only bounds the card numbers; the loader reads the sections that exist
// instead of asking for every number.
TEST_F(ModulsListTest, AHugeCardCountReadsOnlyTheSectionsThatExist) {
  dir_.Write("gross.ini",
            "[Settings_IFK0]\r\nClassName=TRS485IFC\r\nIFCNr=0\r\nModulCount=2147483647\r\n"
            "[Modul_0_7]\r\nAdresse=7\r\nClassName=TVex01\r\n"
            "[Modul_0_07]\r\nAdresse=8\r\nClassName=TVex01\r\n"
            "[modul_0_2]\r\nAdresse=2\r\nClassName=TVex01\r\n"
            "[Modul_0_2]\r\nAdresse=3\r\nClassName=TVex01\r\n");
  TModulsList list;
  list.LoadFromFile((dir_ / "gross.ini"));
  // The interface and two cards: [Modul_0_07] does not match card number 7, and the two spellings
  // of Modul_0_2 count as one name.
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Item(1).Module->Address, 2);  // the first of two sections of one name
  // Cards come in number order, 2 before 7, not in file order.
  EXPECT_EQ(list.Item(2).Module->Address, 7);
}

// Saving writes the other sections first in their order, then each interface and its cards,
// numbered anew from 0.
TEST_F(ModulsListTest, SaveRenumbersAndKeepsEveryOtherSectionInOrder) {
  dir_.Write("Anlage.INI", kModelIni);
  TModulsList list;
  list.LoadFromFile((dir_ / "Anlage.INI"));
  // Removing interface 0 takes its three cards with it, and the former interface 1 is now found as
  // number 0.
  list.RemoveItem(list.GetInterfaceItem(0));
  ASSERT_EQ(list.Count(), 4);
  list.GetInterface(0)->Hinweis = "Dachboden";
  list.Item(1).Module->Caption = "A;B";
  list.AddModule("TDUN01", list.GetInterface(0), 33)->Module->SetPolling(false);

  list.Save_ToFile((dir_ / "Anlage.ini"));  // the existing file is found whatever the case of its extension
  EXPECT_FALSE(std::filesystem::exists((dir_ / "Anlage.ini")));
  const std::string saved = dir_.Read("Anlage.INI");
  // The interface is written as TSer485BusIFC with Adresse=$00 and its defaults, and its caption
  // is not written. Addresses are written as "$" and two hex digits, so 33 becomes $21, and
  // booleans as -1 and 0.
  const std::string expected =
      "[Modell]\r\nName=Anlage\r\n\r\n"
      "[GBM002000]\r\nHint=GBM002000\r\n\r\n"
      "[SignalTimer]\r\nTimer=100\r\n\r\n"
      "[Settings_IFK0]\r\nClassName=TSer485BusIFC\r\nCom=COM3\r\nBaud=9600\r\nModulCount=4\r\nIFCNr=0\r\n"
      "Adresse=$00\r\nEnabled=0\r\nHinweis=Dachboden\r\nChipIdent=\r\nTimeout=200\r\nPollPriority=10\r\n\r\n"
      "[Modul_0_0]\r\nAdresse=$31\r\nClassName=TVex01\r\nIFCNr=0\r\nEnabled=-1\r\nPolling=-1\r\n"
      "Bezeichnung=A;B\r\nHinweis=\r\nChipIdent=\r\n\r\n"
      "[Modul_0_1]\r\nAdresse=$01\r\nClassName=TIFCPorts\r\nIFCNr=0\r\nEnabled=-1\r\nPolling=-1\r\n"
      "Bezeichnung=\r\nHinweis=\r\nChipIdent=\r\n\r\n"
      "[Modul_0_2]\r\nAdresse=$50\r\nClassName=TRS485Dummy\r\nIFCNr=0\r\nEnabled=-1\r\nPolling=-1\r\n"
      "Bezeichnung=\r\nHinweis=\r\nChipIdent=\r\n\r\n"
      "[Modul_0_3]\r\nAdresse=$21\r\nClassName=TDun01\r\nIFCNr=0\r\nEnabled=-1\r\nPolling=0\r\n"
      "Bezeichnung=\r\nHinweis=\r\nChipIdent=\r\n\r\n";
  EXPECT_EQ(saved, expected);

  // And back: the saved file loads into the same objects.
  TModulsList again;
  again.LoadFromFile((dir_ / "Anlage.INI"));
  ASSERT_EQ(again.Count(), 5);
  EXPECT_EQ(again.Item(1).Module->Caption, "A;B");
  EXPECT_NE(dynamic_cast<TDun01*>(again.Item(4).Module), nullptr);
  EXPECT_EQ(again.Item(4).Module->Address, 33);
  EXPECT_FALSE(again.Item(4).Module->Polling);
  // The interface caption was not saved, so the reload gives the default caption again.
  EXPECT_EQ(again.GetInterface(0)->Caption, "Virtuelles Interface, Class Busmaster= TSer485BusMaster");
}

// A second card at a taken address still gets a list entry, but the interface refuses it, so it is
// neither on the bus nor counted in ModulCount.
TEST_F(ModulsListTest, ACardRefusedForATakenAddressIsNeitherOnTheBusNorSaved) {
  TModulsList list;
  TRS485IFC* ifc = list.AddInterface("TRS485IFC")->Interface;
  ifc->SetEnabled(true);
  ifc->Adresse = 0x123;
  TModulsItem* first = list.AddModule("TVEX02", ifc, 50);
  TModulsItem* second = list.AddModule("TRS485DUMMY", ifc, 50);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(ifc->Count(), 1);
  EXPECT_EQ(ifc->Items(0), first->Module);
  // The refused card sits at index 2, after the interface and the first card.
  EXPECT_EQ(list.IndexOfModule(second->Module), 2);

  // The extension ".cfg" is replaced by ".INI".
  list.Save_ToFile((dir_ / "neu.cfg"));
  const std::string saved = dir_.Read("neu.INI");
  EXPECT_NE(saved.find("ModulCount=1\r\n"), std::string::npos);
  // An interface address above 255 is written with as many hex digits as it needs.
  EXPECT_NE(saved.find("Adresse=$123\r\n"), std::string::npos);
  EXPECT_NE(saved.find("Enabled=-1\r\n"), std::string::npos);
  EXPECT_NE(saved.find("[Modul_0_0]"), std::string::npos);
  EXPECT_EQ(saved.find("[Modul_0_1]"), std::string::npos);

  // Removing the refused card takes only its list entry; the interface still holds its one card.
  list.RemoveItem(second);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(ifc->Count(), 1);
}

// A card dialog that records its closing.
class RecordingForm : public TModulForm {
 public:
  // The log is held by reference and must outlive the form.
  RecordingForm(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  ~RecordingForm() override { log_.push_back("free " + name_); }
  void Close() override { log_.push_back("close " + name_); }

 private:
  std::vector<std::string>& log_;
  std::string name_;
};

// Removing an interface closes and frees each of its cards' dialogs in list order, one card after
// another, and leaves the other interface's card alone.
TEST_F(ModulsListTest, RemovingAnInterfaceTakesItsCardsAndClosesTheirDialogs) {
  std::vector<std::string> log;
  TModulsList list;
  TRS485IFC* ifc0 = list.AddInterface("TRS485IFC")->Interface;
  TRS485IFC* ifc1 = list.AddInterface("TRS485IFC")->Interface;
  list.AddModule("TVEX01", ifc0, 1)->Form = std::make_unique<RecordingForm>(log, "a");
  list.AddModule("TVEX01", ifc1, 1)->Form = std::make_unique<RecordingForm>(log, "b");
  list.AddModule("TDUN01", ifc0, 2)->Form = std::make_unique<RecordingForm>(log, "c");
  ASSERT_EQ(list.Count(), 5);

  list.RemoveItem(list.FindInterfaceItem(ifc0));
  EXPECT_EQ(log, (std::vector<std::string>{"close a", "free a", "close c", "free c"}));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetInterface(0), ifc1);

  log.clear();
  // Item 1 is the card of the remaining interface, which is removed from both the list and the
  // interface.
  list.RemoveItem(&list.Item(1));
  EXPECT_EQ(log, (std::vector<std::string>{"close b", "free b"}));
  EXPECT_EQ(ifc1->Count(), 0);
  EXPECT_EQ(list.Count(), 1);

  list.AddModule("TVEX02", ifc1, 3)->Form = std::make_unique<RecordingForm>(log, "d");
  log.clear();
  list.Clear();
  EXPECT_EQ(log, (std::vector<std::string>{"close d", "free d"}));
  EXPECT_EQ(list.Count(), 0);
}

// A Close that throws is reported with the RemoveItem prefix, and removal goes on as if it had
// closed.
TEST_F(ModulsListTest, ADialogThatFailsToCloseIsReportedAndItsCardGoesAllTheSame) {
  class FailingForm : public TModulForm {
   public:
    void Close() override { throw std::runtime_error("Dialog klemmt"); }
  };
  test::ErrorLog errors;
  TModulsList list;
  TRS485IFC* ifc = list.AddInterface("TRS485IFC")->Interface;
  list.AddModule("TVEX01", ifc, 1)->Form = std::make_unique<FailingForm>();
  list.AddModule("TVEX01", ifc, 2)->Form = std::make_unique<FailingForm>();
  list.RemoveItem(&list.Item(1));
  EXPECT_EQ(errors.Texts(), std::vector<std::string>{"TModulsList.RemoveItem: Dialog klemmt"});
  // The card is gone from the interface and from the list, leaving the interface and the other
  // card.
  EXPECT_EQ(ifc->Count(), 1);
  EXPECT_EQ(list.Count(), 2);
  // Removing the interface closes the other card's dialog too, which throws again, so a second
  // report follows.
  list.RemoveItem(list.FindInterfaceItem(ifc));
  EXPECT_EQ(errors.entries.size(), 2u);
  EXPECT_EQ(list.Count(), 0);
}

// Removing a card from an active interface switches the interface off; it can be switched on again
// with the cards that remain.
TEST_F(ModulsListTest, RemovingOneCardSwitchesItsInterfaceOff) {
  // Switching an interface on needs the main thread to be known, because the interface hands work
  // to it.
  SetMainThread();
  test::CardSimulator sim;
  TModulsList list;
  TRS485IFC* ifc = list.AddInterface("TRS485IFC")->Interface;
  ifc->SetCom(sim.PortName());
  TModulsItem* vex01 = list.AddModule("TVEX01", ifc, 0x31);
  list.AddModule("TDUN01", ifc, 0x21);
  ifc->SetActive(true);
  ASSERT_TRUE(ifc->GetActive());
  list.RemoveItem(vex01);
  EXPECT_FALSE(ifc->GetActive());
  ASSERT_EQ(ifc->Count(), 1);
  EXPECT_EQ(ifc->Items(0)->ClassName(), "TDun01");
  ifc->SetActive(true);
  ASSERT_TRUE(ifc->GetActive());
  list.Clear();  // an active interface is switched off and released with its cards
  EXPECT_EQ(list.Count(), 0);
}

// A card that records when it is freed.
class FreedProbeCard : public TRS485Dummy {
 public:
  // The flag is held by reference and must outlive the card.
  FreedProbeCard(TSer485BusMaster* bus_master, int address, bool& freed)
      : TRS485Dummy(bus_master, address), freed_(freed) {}
  ~FreedProbeCard() override { freed_ = true; }

 private:
  bool& freed_;
};

// A reply callback of a card that releases its own interface (the operator unloads the model
// while the callback shows a message): the card goes on after the callback returned.
TEST_F(ModulsListTest, ReleasingAnInterfaceInsideItsCardsCallbackFreesItAfterTheCallback) {
  // Each case releases the interface from inside the card's reply callback, once by RemoveItem and
  // once by Clear.
  struct ReleaseCase {
    const char* name;
    void (*release)(TModulsList& list, TModulsItem* item);
    int remaining;  // entries left: the other interface stays unless the list is cleared
  };
  const ReleaseCase cases[] = {
      {"RemoveItem", [](TModulsList& list, TModulsItem* item) { list.RemoveItem(item); }, 1},
      {"Clear", [](TModulsList& list, TModulsItem*) { list.Clear(); }, 0},
  };
  SetMainThread();
  for (const ReleaseCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::CardSimulator sim;
    // The simulator answers this one command so that the reply callback runs.
    sim.SetReply("?21010000", "#2101[DUMMY.1]");
    test::ErrorLog errors;
    TModulsList list;
    TModulsItem* ifc_item = list.AddInterface("TRS485IFC");
    TRS485IFC* ifc = ifc_item->Interface;
    ifc->SetCom(sim.PortName());
    // A long timeout keeps the command from timing out before the simulator answers.
    ifc->BusMaster->Timeout = 5000;
    TModulsItem* card_item = list.AddModule("TRS485DUMMY", ifc, 0x21);
    std::vector<std::string> log;
    card_item->Form = std::make_unique<RecordingForm>(log, "a");
    bool probe_freed = false;
    // The probe is added to the interface only, not to the list, so it is freed only when the
    // interface itself is freed.
    std::unique_ptr<TBaseModul> probe = std::make_unique<FreedProbeCard>(ifc->BusMaster.get(), 0x22, probe_freed);
    ASSERT_GE(ifc->AddModule(probe), 0);
    // The second interface is never switched on, so Clear releases it at once.
    list.AddInterface("TRS485IFC");  // never switched on: released at once by Clear

    TBaseModul* card = card_item->Module;
    bool called = false;
    int count_inside = -1;
    bool listed_inside = true;
    bool freed_inside = true;
    bool active_after = true;
    // Inside the callback the entries are already gone from the list and the interface is off, but
    // the probe is not yet freed. The freeing waits until the callback has returned.
    card->OnReply = [&](const std::string&, const std::string&) {
      c.release(list, ifc_item);
      called = true;
      count_inside = list.Count();
      listed_inside = list.IndexOfInterface(ifc) >= 0 || list.IndexOfModule(card) >= 0;
      freed_inside = probe_freed;
      active_after = ifc->GetActive();
    };
    ifc->SetActive(true);
    ASSERT_TRUE(ifc->GetActive());
    card->SetActive(true);
    card->SendCommand("?21010000");
    // WaitRunningJobs runs handed-over work on this thread until the probe is freed, or fails
    // after 10 s.
    ASSERT_TRUE(WaitRunningJobs([&] { return probe_freed; }, std::chrono::steady_clock::now() + std::chrono::seconds(10)));
    EXPECT_TRUE(called);
    EXPECT_EQ(count_inside, c.remaining);
    EXPECT_FALSE(listed_inside);
    EXPECT_FALSE(freed_inside);
    EXPECT_FALSE(active_after);
    EXPECT_EQ(log, (std::vector<std::string>{"close a", "free a"}));
    EXPECT_EQ(list.Count(), c.remaining);
    EXPECT_TRUE(errors.Texts().empty());
    // The device was let go with the interface.
    TComPort again;
    again.Port = sim.PortName();
    again.Open();
    EXPECT_TRUE(again.IsOpen());
  }
}

// GetCommandList starts with the first interface's text and adds each line of the later ones not
// yet in it.
TEST_F(ModulsListTest, CommandListMergesTheInterfacesWithoutDuplicates) {
  TModulsList list;
  // An empty list and an interface without cards both give an empty text.
  EXPECT_EQ(list.GetCommandList(), "");
  list.AddInterface("TRS485IFC");  // no cards: no help text
  TRS485IFC* ifc1 = list.AddInterface("TRS485IFC")->Interface;
  TRS485IFC* ifc2 = list.AddInterface("TRS485IFC")->Interface;
  list.AddModule("TVEX01", ifc1, 1);
  list.AddModule("TRS485DUMMY", ifc2, 1);
  list.AddModule("TDUN01", ifc2, 2);
  const std::string merged = list.GetCommandList();
  const std::string first = ifc1->GetCommandList();
  const std::string second = ifc2->GetCommandList();
  // The interface without cards adds nothing, so the merged text starts with the first card's
  // interface text.
  ASSERT_EQ(merged.rfind(first, 0), 0u);  // the first text unchanged
  int added = 0;
  // The second text is split at CR LF; only lines missing from the first must show up after it.
  for (std::size_t pos = 0; pos < second.size();) {
    const std::size_t end = second.find("\r\n", pos);
    const std::string line = second.substr(pos, end - pos);
    pos = end + 2;
    if (first.find(line + "\r\n") != std::string::npos) continue;
    ++added;
    EXPECT_NE(merged.find(line + "\r\n", first.size()), std::string::npos) << line;
  }
  EXPECT_GT(added, 0);
  // Every line once, each ended by CR LF.
  EXPECT_EQ(merged.substr(merged.size() - 2), "\r\n");
  // "!FreeCmd" is in both texts and must appear only once.
  EXPECT_EQ(merged.find("!FreeCmd"), merged.rfind("!FreeCmd"));
}

// A save that fails reports an error and leaves the file as it was.
TEST_F(ModulsListTest, AFailedSaveReportsAndLeavesTheOldFile) {
  dir_.Write("Anlage.INI", kModelIni);
  TModulsList list;
  list.LoadFromFile((dir_ / "Anlage.INI"));
  list.RemoveItem(list.GetInterfaceItem(0));

  test::ErrorLog errors;
  // Writing more than a few bytes fails (EFBIG) while the file-size limit is this small.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  // 64 bytes is far below the saved text, so the save cannot finish.
  small.rlim_cur = 64;
  ::setrlimit(RLIMIT_FSIZE, &small);
  list.Save_ToFile((dir_ / "Anlage.INI"));
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  ASSERT_EQ(errors.entries.size(), 1u);
  EXPECT_EQ(errors.entries[0].text.rfind("TModulsList.Save_ToFile: ", 0), 0u) << errors.entries[0].text;
  EXPECT_EQ(errors.entries[0].kind, mkError);
  // The old file keeps its full content despite the failed write.
  EXPECT_EQ(dir_.Read("Anlage.INI"), kModelIni);

  errors.entries.clear();
  // An empty name is reported too, and no file named ".INI" is made from it.
  list.Save_ToFile("");
  ASSERT_EQ(errors.entries.size(), 1u);
  EXPECT_EQ(errors.entries[0].text.rfind("TModulsList.Save_ToFile: ", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(".INI"));
}

}  // namespace
}  // namespace travon
