#pragma once
// Layout controls of the editor's control layer: the base class, the seven control classes and
// their owning list: record lines, INI sections, hit tests and the selection, free of Qt.
// Drawing the controls and their selection frames is the render library's
// (editor/render/control_draw.h), which the list reaches through its frame hook.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/geometry.h"

class QPainter;
class QImage;

namespace travon {

class TMemIniFile;
class TGLMCompList;
class TGLMSTPropList;

enum class ControlKind { StaticText, Label, Regler, LS, RelBtn, EkuBtn, Button };

// A preview picture of the list (not owned) with its size, so that the control model can take
// a control's size from it without drawing.
struct ControlPicture {
  const QImage* Image = nullptr;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

class TGLMCompBaseItem {
 public:
  TGLMCompBaseItem(TGLMCompList* list, const TPoint& at);
  virtual ~TGLMCompBaseItem() = default;
  TGLMCompBaseItem(const TGLMCompBaseItem&) = delete;
  TGLMCompBaseItem& operator=(const TGLMCompBaseItem&) = delete;

  TGLMCompList* List;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t ID = 0;
  std::int32_t IFCNr = 0;
  std::int32_t ModulAdr = 0;
  std::int32_t Nr = 0;
  std::string Text;
  TRect Rect;
  std::int32_t Page = -1;

  virtual ControlKind Kind() const = 0;
  virtual const char* ClassName() const = 0;

  // The record line: class name, ";", BaseAsText, the class's own fields.
  virtual std::string AsText() const;
  // Reads a record line (the list appends nine ";" first); errors are reported, never thrown.
  // A damaged record (RecordDamage) is not read. A bus field outside 0..255 is taken as it
  // stands and reported: the control keeps the file's value and gets no live-control section.
  virtual void Set_DataAsTex(const std::string& line);
  // Writes the control's live-control section; false when a key could not be written.
  virtual bool WriteIni(TMemIniFile& ini) const;

  std::string BaseAsText() const;
  void BaseFromText(const std::string& line);
  // What makes a record line unreadable, or empty: a text that is the child marker (the class
  // fields would be read from the wrong place) or a position or size beyond kMaxRecordPixel.
  static std::string RecordDamage(const std::string& line);
  static int ChildIndex(const std::string& line);
  // IFCNr ":" ModulAdr ":" Nr in decimal.
  std::string AddressText() const;

  // Bus fields are 0..255, so the address code has two digits per field; a text must not hold
  // ";" (field separator of the record line) or a line break (it would start an INI line), nor
  // be the child marker (the record's class fields would be read from the text on).
  static bool BusFieldAllowed(std::int32_t value) { return value >= 0 && value <= 255; }
  static bool TextAllowed(const std::string& text);
  bool SetBusAddress(std::int32_t ifc_nr, std::int32_t modul_adr, std::int32_t nr);
  bool SetText(const std::string& text);
  // True when bus fields and text are in their limits.
  bool RecordFieldsValid() const;
  // The picture of this class in the list, or nullptr for the text classes.
  const ControlPicture* Picture() const;

  // Property rows (gl_props.cpp): FillBaseProps clears the rows and adds ID, IFCNr, ModulAdr and
  // Bezeichnung; FillProps adds ClassName before them and the class's own rows after them.
  void FillBaseProps(TGLMSTPropList& rows);
  void FillProps(TGLMSTPropList& rows);
  // Take every used, editable row back (a bus field outside 0..255 or a text that is not allowed
  // keeps the old value); false only without rows. ApplyProps of the render library also draws
  // the control.
  bool ApplyBaseProps(const TGLMSTPropList* rows);
  void ApplyOwnProps(const TGLMSTPropList& rows);

  // A property row of the class's own: its name and the field it shows.
  struct OwnProp {
    const char* Name;
    std::int32_t* Field;
  };
  virtual std::vector<OwnProp> OwnProps() = 0;

 protected:
  // The class's own fields after the marker, in record order.
  virtual std::vector<std::int32_t> OwnFields() const = 0;
  // Reads the class's own fields from fields[index] on (missing ones give 0).
  virtual void ReadOwnFields(const std::vector<std::string>& fields, std::size_t index) = 0;
  // Sets size from the class's picture (or 110 x 16) and the class defaults.
  void SetupSize(std::int32_t width, std::int32_t height);
};

class TGLMStaticText : public TGLMCompBaseItem {
 public:
  TGLMStaticText(TGLMCompList* list, const TPoint& at);
  ControlKind Kind() const override { return ControlKind::StaticText; }
  const char* ClassName() const override { return "TGLMStaticText"; }
  std::vector<OwnProp> OwnProps() override { return {}; }

 protected:
  std::vector<std::int32_t> OwnFields() const override { return {}; }
  void ReadOwnFields(const std::vector<std::string>&, std::size_t) override {}
};

// Base of the classes that carry a track-section number: label, throttle, selector.
class TrackSectionControl : public TGLMCompBaseItem {
 public:
  using TGLMCompBaseItem::TGLMCompBaseItem;
  std::int32_t GANr = 0;
  std::vector<OwnProp> OwnProps() override;

 protected:
  std::vector<std::int32_t> OwnFields() const override { return {Nr, GANr}; }
  void ReadOwnFields(const std::vector<std::string>& fields, std::size_t index) override;
};

class TGLMLabel : public TrackSectionControl {
 public:
  TGLMLabel(TGLMCompList* list, const TPoint& at);
  ControlKind Kind() const override { return ControlKind::Label; }
  const char* ClassName() const override { return "TGLMLabel"; }
};

class TGLMRegler : public TrackSectionControl {
 public:
  TGLMRegler(TGLMCompList* list, const TPoint& at);
  ControlKind Kind() const override { return ControlKind::Regler; }
  const char* ClassName() const override { return "TGLMRegler"; }
};

class TGLMLS : public TrackSectionControl {
 public:
  TGLMLS(TGLMCompList* list, const TPoint& at);
  ControlKind Kind() const override { return ControlKind::LS; }
  const char* ClassName() const override { return "TGLMLS"; }
};

class TGLMRelBtn : public TGLMCompBaseItem {
 public:
  TGLMRelBtn(TGLMCompList* list, const TPoint& at);
  ControlKind Kind() const override { return ControlKind::RelBtn; }
  const char* ClassName() const override { return "TGLMRelBtn"; }
  std::int32_t GANr = 0;
  std::int32_t WENr = 0;
  std::int32_t ZWNr = 0;
  std::vector<OwnProp> OwnProps() override;

 protected:
  std::vector<std::int32_t> OwnFields() const override { return {Nr, GANr, WENr, ZWNr}; }
  void ReadOwnFields(const std::vector<std::string>& fields, std::size_t index) override;
};

// Base of the two buttons whose only own field is the port number.
class PortButtonControl : public TGLMCompBaseItem {
 public:
  using TGLMCompBaseItem::TGLMCompBaseItem;
  std::vector<OwnProp> OwnProps() override { return {{"PortNr", &Nr}}; }

 protected:
  std::vector<std::int32_t> OwnFields() const override { return {Nr}; }
  void ReadOwnFields(const std::vector<std::string>& fields, std::size_t index) override;
};

class TGLMEkuBtn : public PortButtonControl {
 public:
  TGLMEkuBtn(TGLMCompList* list, const TPoint& at);
  ControlKind Kind() const override { return ControlKind::EkuBtn; }
  const char* ClassName() const override { return "TGLMEkuBtn"; }
};

class TGLMButton : public PortButtonControl {
 public:
  TGLMButton(TGLMCompList* list, const TPoint& at);
  ControlKind Kind() const override { return ControlKind::Button; }
  const char* ClassName() const override { return "TGLMButton"; }
};

// Owning list of the layout controls.
class TGLMCompList {
 public:
  TGLMCompList() = default;
  TGLMCompList(const TGLMCompList&) = delete;
  TGLMCompList& operator=(const TGLMCompList&) = delete;

  std::vector<std::unique_ptr<TGLMCompBaseItem>> Items;
  QPainter* Canvas = nullptr;                // not owned; the render library draws on it
  TGLMCompBaseItem* Selected = nullptr;      // not owned
  // Toggles a control's selection frame on Canvas (drawn twice, it is gone again). Set by the
  // render library (AttachControlDrawing); empty, the selection changes without drawing.
  std::function<void(const TGLMCompBaseItem&)> ToggleFrame;
  ControlPicture imgSpeedi;
  ControlPicture imgComboBox;
  ControlPicture imgBtnWeiche;
  ControlPicture imgBtnEKU;
  ControlPicture imgButtonON;

  std::size_t Count() const { return Items.size(); }
  TGLMCompBaseItem& operator[](std::size_t i) const { return *Items[i]; }

  void Clear();
  void Delete(std::size_t index);
  std::int32_t MaxID() const;
  int IndexOfID(std::int32_t id) const;
  int HitTest(const TPoint& point, std::int32_t page) const;
  TGLMCompBaseItem* FindAt(const TPoint& point, std::int32_t page) const;
  TGLMCompBaseItem* CreateByClassName(const TPoint& point, const std::string& name);
  void SaveToLines(std::vector<std::string>& lines) const;
  void LoadFromLines(const std::vector<std::string>& lines);
  // One of the seven class names, in any case.
  static bool IsClassName(const std::string& name);
  // The first damaged control record of the components block (class name, stored ID and what
  // is wrong), or empty.
  static std::string FirstDamagedRecord(const std::vector<std::string>& lines);
  bool ExportToIni(TMemIniFile& ini) const;
  // Moves every control of another list to this one (the pictures stay).
  void TakeItemsFrom(TGLMCompList& other);

  // Selects a control or none. Without an argument the selected control's frame is toggled off
  // first; a control given gets its frame toggled, so SetSelected(Selected) erases a drawn frame
  // and keeps the selection, and a second such call draws it again.
  void SetSelected(TGLMCompBaseItem* control);
  // Toggles the selected control's frame (erasing a drawn one), drops the selection, then
  // removes and frees the control. The caller redraws the picture.
  void Remove(TGLMCompBaseItem* control);
};

}  // namespace travon
