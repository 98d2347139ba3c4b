/*
 * Writes a model folder for the control tests. Write builds the INI text with CRLF line ends in
 * this order: the model and timer sections, one Settings_IFK section per interface with a Modul_
 * section per card, the added control sections, and then the raw lines. It then saves a track
 * network through TGleisNetz and writes the BMP pictures. The Add and Set calls only store their
 * data, so they must all come before Write. LayoutSimulators and WriteTestLayout put the same card
 * addresses on the simulators and in the INI.
 */
#include "tests/control/control_model.h"

#include <QColor>
#include <QImage>
#include <cstdio>

#include "core/main_thread.h"

namespace travon::test {

void ControlModel::AddInterface(const std::string& port, const std::vector<std::pair<std::string, int>>& cards) {
  interfaces_.push_back({port, cards});
}

// The interface index n numbers both its own section and its cards' sections, so card j of
// interface 0 is [Modul_0_j] with IFCNr=0.
void ControlModel::Write() const {
  std::string ini = "[]\r\nVersion=1\r\nAutor=Test\r\n[Modell]\r\nName=" + name_ + "\r\nCaption=" + name_ + "\r\n";
  ini += "[SignalTimer]\r\nSTFileName=\r\nTimer=100\r\n";
  for (std::size_t i = 0; i < interfaces_.size(); ++i) {
    const Interface& ifc = interfaces_[i];
    const std::string n = std::to_string(i);
    ini += "[Settings_IFK" + n + "]\r\nClassName=TSer485BusIFC\r\nCom=" + ifc.port + "\r\nBaud=19200\r\nModulCount=" +
           std::to_string(ifc.cards.size()) + "\r\nIFCNr=" + n + "\r\nAdresse=$00\r\nEnabled=-1\r\nTimeout=200\r\n";
    for (std::size_t j = 0; j < ifc.cards.size(); ++j) {
      char address[8];
      // The address becomes "$" and two or more upper-case hex digits, so 0x0A gives "$0A".
      std::snprintf(address, sizeof address, "$%02X", ifc.cards[j].second);
      ini += "[Modul_" + n + "_" + std::to_string(j) + "]\r\nAdresse=" + address + "\r\nClassName=" +
             ifc.cards[j].first + "\r\nIFCNr=" + n + "\r\nEnabled=-1\r\nPolling=-1\r\n";
    }
  }
  for (const SectionText& section : sections_) {
    ini += "[" + section.name + "]\r\n";
    for (const std::string& key : section.keys) ini += key + "\r\n";
  }
  // The raw lines are appended after every section exactly as given, so they need their own CRLFs.
  ini += raw_;
  folder_.Write(name_ + ".INI", ini);

  // Track section nr gets a GA, a path and a point, all with ID nr. The path runs along y=40 from
  // x=20+40nr to 50+40nr, so section 1 spans 60,40 to 90,40, and the point sits at the path's
  // start.
  TGleisNetz net;
  for (int nr = 1; nr <= track_sections_; ++nr) {
    auto ga = std::make_unique<TGN_GA>();
    ga->ID = nr;
    ga->GANr = nr;
    ga->Caption = "GA" + std::to_string(nr);
    net.GAs.Add(std::move(ga));
    auto path = std::make_unique<TGN_GASpur>();
    path->ID = nr;
    path->GANr = nr;
    path->IDGA = nr;
    path->Poly = std::to_string(20 + 40 * nr) + ",40;" + std::to_string(50 + 40 * nr) + ",40";
    net.Spuren.Add(std::move(path));
    auto point = std::make_unique<TGN_GAPunkt>();
    point->ID = nr;
    point->PktNr = nr;
    point->GANr = nr;
    point->KoordX = 20 + 40 * nr;
    point->KoordY = 40;
    net.Punkte.Add(std::move(point));
  }
  net.SaveToFile(folder_ / (name_ + ".*"));
  // Each picture is an RGB32 image in one colour, saved as BMP whatever its file name ends with.
  auto save_image = [this](const std::string& file, int width, int height, Qt::GlobalColor color) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    image.save(QString::fromStdString(folder_ / file), "BMP");
  };
  // The layout bitmap is written only when SetBitmap gave a positive width; the added pictures are
  // filled red.
  if (bitmap_width_ > 0) save_image(name_ + ".bmp", bitmap_width_, bitmap_height_, Qt::white);
  for (const auto& [file, size] : pictures_) save_image(file, size.first, size.second, Qt::red);
}

// The labels use GANr 1 and 2, which exist because WriteTestLayout sets three track sections.
// bmp1009 names Signal.bmp, which WriteTestLayout adds as a picture.
std::vector<SectionText> EveryKindOfControl() {
  return {
      {"btnWA1001", {"ClassName=TSpeedButton", "Hint=WA003003", "TopLeft=10,20", "HeightWidth=22,22", "ID=1001"}},
      {"btnWK1002",
       {"ClassName=TSpeedButton", "Hint=WA003004", "TopLeft=10,50", "HeightWidth=22,40", "Caption=--^--"}},
      {"btnLA1003", {"ClassName=TButton", "Hint=LA012102", "TopLeft=40,20", "HeightWidth=25,60", "Caption=Licht"}},
      {"Speedi1004", {"ClassName=TSpeedi", "Hint=FR000A03", "TopLeft=70,20", "HeightWidth=24,184"}},
      {"cboLSEvent1005", {"ClassName=TComboBox", "Hint=LS000A05", "TopLeft=100,20", "HeightWidth=21,80"}},
      {"lbl1006",
       {"ClassName=TLabel", "Caption=GAm-nn-k", "Hint=GBM000A01", "TopLeft=130,20", "HeightWidth=16,110", "GANr=1"}},
      {"lbl1007",
       {"ClassName=TLabel", "Caption=Gleis 2", "Hint=GBM000A02", "TopLeft=150,20", "HeightWidth=16,110", "GANr=2"}},
      {"stt1008", {"ClassName=TStaticText", "Caption=Bahnhof", "TopLeft=170,20", "HeightWidth=20,80"}},
      {"bmp1009", {"ClassName=TGLMStaticBMP", "BmpFileName=Signal.bmp", "TopLeft=170,200"}},
  };
}

// These addresses must match the ones WriteTestLayout writes: 0x0A and 0x30 on interface 0, and
// 0x21 on interface 1.
LayoutSimulators::LayoutSimulators() {
  first.SetCard(0x0A, dun01);
  first.SetCard(0x30, vex02);
  second.SetCard(0x21, ports);
}

// Each interface uses its simulator's port name, so the program that loads this INI talks to these
// simulated cards.
void WriteTestLayout(ControlModel& model, LayoutSimulators& sims) {
  model.AddInterface(sims.first.PortName(), {{"TDUN01", 0x0A}, {"TVEX02", 0x30}});
  model.AddInterface(sims.second.PortName(), {{"TIFCPORTS", 0x21}});
  model.AddSections(EveryKindOfControl());
  model.SetTrackSections(3);
  model.SetBitmap(400, 200);
  model.AddPicture("Signal.bmp", 16, 12);
  model.Write();
}

}  // namespace travon::test
