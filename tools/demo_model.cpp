#include "tools/demo_model.h"

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "bus/base_modul.h"
#include "bus/moduls_list.h"
#include "bus/rs485_ifc.h"
#include "core/error_channel.h"
#include "core/ini_file.h"
#include "core/model_folder.h"
#include "core/track_network.h"
#include "dispatcher/track_users.h"
#include "editor/model/gl_matrix.h"
#include "editor/model/model_export.h"
#include "editor/render/control_pictures.h"
#include "editor/render/diagram_draw.h"

namespace travon {

namespace {

constexpr int kCell = 32;
// Bus addresses of the three cards.
constexpr int kPortCard = 0x01;
constexpr int kSwitchCard = 0x30;
constexpr int kThrottleCard = 0x20;

// Element types and their rotations (quarter turns counter-clockwise).
enum : int { Straight = 1, End = 2, Curve = 3, TurnoutLeft = 8, TurnoutRight = 9 };

void Place(TGlMatrix& m, int type, int col, int row, int rotation) {
  m.PlaceItem(type, col, row)->SetRotation(rotation);
}

// The track: an oval from column 2 to 21 and row 2 to 9, a passing track in row 8 between two
// turnouts (the station), and a goods siding off the top of the oval.
void LayTrack(TGlMatrix& m) {
  Place(m, Curve, 2, 2, 2);   // right and bottom
  Place(m, Curve, 21, 2, 1);  // left and bottom
  Place(m, Curve, 21, 9, 0);  // left and top
  Place(m, Curve, 2, 9, 3);   // top and right
  for (int row = 3; row <= 8; ++row) {
    Place(m, Straight, 2, row, 1);
    Place(m, Straight, 21, row, 1);
  }
  for (int col = 3; col <= 20; ++col) {
    if (col != 10) Place(m, Straight, col, 2, 0);
    if (col != 6 && col != 16) Place(m, Straight, col, 9, 0);
  }
  // Station: turnout W1 leads up into the passing track, W2 joins it again.
  Place(m, TurnoutLeft, 6, 9, 0);   // left to right and left to top
  Place(m, Curve, 6, 8, 2);         // bottom and right
  for (int col = 7; col <= 15; ++col) Place(m, Straight, col, 8, 0);
  Place(m, Curve, 16, 8, 1);        // left and bottom
  Place(m, TurnoutRight, 16, 9, 2);  // right to left and right to top
  // Goods siding: turnout W3 in the top of the oval, ending in a buffer stop.
  Place(m, TurnoutRight, 10, 2, 0);  // left to right and left to bottom
  Place(m, Curve, 10, 3, 3);         // top and right
  Place(m, Straight, 11, 3, 0);
  Place(m, Straight, 12, 3, 0);
  Place(m, End, 13, 3, 0);
  // Section borders at the left edges of these cells.
  for (const auto& [col, row] : std::vector<std::pair<int, int>>{{7, 9}, {7, 8}, {16, 9}, {16, 8}, {12, 2}})
    m.AddSeparatorAt(col * kCell, row * kCell + kCell / 2);
}

template <typename T>
T* AddControl(TGlMatrix& m, const char* class_name, int x, int y, int ifc, int card, int channel) {
  auto* c = static_cast<T*>(m.Comps.CreateByClassName({x, y}, class_name));
  c->SetBusAddress(ifc, card, channel);
  return c;
}

void Resize(TGLMCompBaseItem& c, int width, int height) {
  c.Width = width;
  c.Height = height;
  c.Rect.Right = c.Rect.Left + width;
  c.Rect.Bottom = c.Rect.Top + height;
}

void PlaceControls(TGlMatrix& m) {
  auto* title = AddControl<TGLMStaticText>(m, "TGLMStaticText", 112, 112, 0, 0, 0);
  title->SetText("Demo-Anlage");
  auto* station = AddControl<TGLMStaticText>(m, "TGLMStaticText", 300, 352, 0, 0, 0);
  station->SetText("Bahnhof Talheim");

  // Occupancy: detector n of the throttle card watches section n.
  struct LabelSpec {
    int X, Y, Section;
    const char* Text;
  };
  for (const LabelSpec& s : {LabelSpec{300, 324, 1, "Gleis 1"}, LabelSpec{300, 236, 2, "Gleis 2"},
                             LabelSpec{104, 200, 3, "West"}, LabelSpec{590, 120, 4, "Ost"}}) {
    auto* label = AddControl<TGLMLabel>(m, "TGLMLabel", s.X, s.Y, 0, kThrottleCard, s.Section);
    label->GANr = s.Section;
    label->SetText(s.Text);
    Resize(*label, 76, 16);
  }

  // Turnouts on the switch card: one output for the straight and one for the diverging road.
  struct TurnoutSpec {
    int X, Y, Turnout, Channel;
  };
  for (const TurnoutSpec& s : {TurnoutSpec{176, 324, 1, 0}, TurnoutSpec{196, 324, 1, 1}, TurnoutSpec{508, 324, 2, 2},
                               TurnoutSpec{528, 324, 2, 3}, TurnoutSpec{312, 44, 3, 4}, TurnoutSpec{332, 44, 3, 5}}) {
    auto* button = AddControl<TGLMRelBtn>(m, "TGLMRelBtn", s.X, s.Y, 0, kSwitchCard, s.Channel);
    button->WENr = s.Turnout;
    button->SetText("W" + std::to_string(s.Turnout) + (s.Channel % 2 == 0 ? " gerade" : " abzweig"));
  }
  auto* uncoupler = AddControl<TGLMEkuBtn>(m, "TGLMEkuBtn", 352, 132, 0, kSwitchCard, 6);
  uncoupler->SetText("Entkuppler Ladegleis");
  auto* light = AddControl<TGLMButton>(m, "TGLMButton", 560, 352, 0, kPortCard, 0);
  light->SetText("Licht");

  auto* throttle = AddControl<TGLMRegler>(m, "TGLMRegler", 240, 176, 0, kThrottleCard, 1);
  throttle->SetText("Fahrregler 1");
  throttle->GANr = 1;
  // Light barriers 1 and 2 at the exits of the two station tracks.
  for (int barrier = 1; barrier <= 2; ++barrier) {
    auto* selector = AddControl<TGLMLS>(m, "TGLMLS", 470 + (barrier - 1) * 75, 176, 0, kThrottleCard, barrier);
    selector->SetText("Lichtschranke " + std::to_string(barrier));
    selector->GANr = barrier;
  }
}

std::unique_ptr<TGN_GAPunkt> Point(int id, int section, double x, double y, const std::string& caption) {
  auto p = std::make_unique<TGN_GAPunkt>();
  p->ID = id;
  p->PktNr = id;
  p->GANr = section;
  p->IDGA = section;
  p->Caption = caption;
  p->KoordX = x;
  p->KoordY = y;
  return p;
}

std::unique_ptr<TGN_GASpur> Path(int id, int section, int from, int to, const std::string& poly) {
  auto s = std::make_unique<TGN_GASpur>();
  s->ID = id;
  s->IDGA = section;
  s->GANr = section;
  s->PVon = from;
  s->PNach = to;
  s->Caption = "Spur GA" + std::to_string(section);
  s->Poly = poly;
  return s;
}

// Track points at the section borders and the paths of the sections through the cell centres.
void AddPointsAndPaths(TGleisNetz& net) {
  net.Punkte.Add(Point(1, 1, 224, 304, "W1 Gleis 1"));
  net.Punkte.Add(Point(2, 2, 224, 272, "W1 Gleis 2"));
  net.Punkte.Add(Point(3, 1, 512, 304, "W2 Gleis 1"));
  net.Punkte.Add(Point(4, 2, 512, 272, "W2 Gleis 2"));
  net.Punkte.Add(Point(5, 4, 384, 80, "West/Ost"));
  net.Spuren.Add(Path(1, 1, 1, 3, "224,304;512,304"));
  net.Spuren.Add(Path(2, 2, 2, 4, "224,272;512,272"));
  net.Spuren.Add(Path(3, 3, 1, 5, "224,304;96,304;80,288;80,96;96,80;384,80"));
  net.Spuren.Add(Path(4, 3, 2, 1, "192,304;208,288;224,272"));
  net.Spuren.Add(Path(5, 3, 0, 0, "320,80;336,96;352,112;432,112"));
  net.Spuren.Add(Path(6, 4, 5, 3, "384,80;672,80;688,96;688,288;672,304;512,304"));
  net.Spuren.Add(Path(7, 4, 4, 3, "512,272;528,288;544,304"));
}

void AddUsers(TGAUserList& users) {
  struct UserSpec {
    int Nr, Dir;
    const char* Sections;
    const char* Caption;
    const char* Description;
  };
  for (const UserSpec& s : {UserSpec{1001, 1, "1,3", "Personenzug", "Triebwagen, fährt über Gleis 1"},
                            UserSpec{1002, 1, "2", "Güterzug", "Dampflok mit drei Wagen; hält auf Gleis 2"}}) {
    auto user = std::make_unique<TGAUser>();
    user->ID = s.Nr;
    user->SetUserNr(s.Nr);
    user->Dir = s.Dir;
    user->GANrs = s.Sections;
    user->Caption = s.Caption;
    user->Description = s.Description;
    users.Add(std::move(user));
  }
}

bool WriteBusSections(const std::string& ini_file) {
  TModulsList list;
  TModulsItem* entry = list.AddInterface("TRS485IFC");
  if (!entry) return false;
  TRS485IFC* ifc = entry->Interface;
  ifc->SetCom(DemoModelPort);
  ifc->SetBaud(19200);
  ifc->SetEnabled(true);
  ifc->Hinweis = "Demo-Anlage";
  struct CardSpec {
    const char* ClassName;
    int Address;
    const char* Caption;
  };
  for (const CardSpec& s : {CardSpec{"TIFCPORTS", kPortCard, "Beleuchtung"}, CardSpec{"TVEX02", kSwitchCard, "Weichen"},
                            CardSpec{"TDUN01", kThrottleCard, "Fahrregler und Melder"}}) {
    TModulsItem* card = list.AddModule(s.ClassName, ifc, s.Address);
    if (!card || !card->Module) return false;
    card->Module->Caption = s.Caption;
  }
  list.Save_ToFile(ini_file);
  return true;
}

// Writes the files; false, a report, or an exception when one could not be written.
bool WriteDemoFiles(const std::string& folder, std::string& reports) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string base = folder + "/" + DemoModelName;
  const std::string ini_file = base + ".INI";
  std::filesystem::remove(ini_file, ec);  // written afresh, sections in the editor's order
  CreateModellFiles(folder, DemoModelName);

  const ControlPictures pictures = MakeControlPictures();
  TGlMatrix matrix;
  AssignControlPictures(matrix.Comps, pictures);
  matrix.Width = kCell;
  matrix.Cols = 24;
  matrix.Rows = 12;
  matrix.BGColor = 0xE8F4EC;  // pale green ($00BBGGRR)
  LayTrack(matrix);
  PlaceControls(matrix);

  // The layout editor's save: "Modell" keys, diagram and bitmap, sections, control sections.
  TMemIniFile ini(ini_file);
  ini.WriteString(ModelSection, "Caption", "Demo-Anlage");
  ini.WriteString(ModelSection, "Description", "Rundbahn mit Bahnhof Talheim und Ladegleis");
  bool ok = SaveToFile(matrix, base + ".GLM");
  TGleisNetz net;
  ok = ok && BuildTrackSections(matrix, net);
  net.SaveToFile(base + ".GA1");
  ok = ok && ExportMatrixToIni(matrix, ini);
  std::string write_error;
  if (!ini.UpdateFile(&write_error)) reports += write_error;
  // What the editor does not write: the bus sections (the configuration program), the track
  // points and paths, and the track users (the control program's dispatcher window).
  ok = ok && WriteBusSections(ini_file);
  AddPointsAndPaths(net);
  net.Punkte.SaveToFile(base + ".GA2");
  net.Spuren.SaveToFile(base + ".GA3");
  TGAUserList users;
  AddUsers(users);
  users.SaveToFile(base + ".USR");
  return ok;
}

}  // namespace

bool WriteDemoModel(const std::string& folder, std::string& error) {
  std::string reports;
  const auto report = [&reports](const std::string& msg) { reports += (reports.empty() ? "" : "; ") + msg; };
  const ScopedErrorHook hook(&reports, [&report](const std::string& msg, std::uint8_t) { report(msg); });
  bool ok = false;
  try {
    ok = WriteDemoFiles(folder, reports);
  } catch (const std::exception& e) {
    report(e.what());
  }
  if (!ok || !reports.empty()) {
    error = reports.empty() ? "the demo model could not be written" : reports;
    return false;
  }
  return true;
}

}  // namespace travon
