#include "config/window/card_dialog_factory.h"

#include "config/window/card_dialog.h"
#include "core/conversions.h"

namespace travon {

std::unique_ptr<TCardDialog> NewCardDialog(const std::string& class_name) {
  const std::string name = UpperCaseAscii(class_name);
  if (name == "TDUN01") return NewTfrmDun01();
  if (name == "TVEX01") return NewTfrmVex01();
  if (name == "TVEX02") return NewTfrmVex02();
  if (name == "TIFCPORTS") return NewTfrmOrb485();
  return NewTfrmDummy();
}

// Dialogs not built in yet: each line goes when its dialog's unit defines the maker.
std::unique_ptr<TCardDialog> NewTfrmDun01() { return nullptr; }
std::unique_ptr<TCardDialog> NewTfrmVex01() { return nullptr; }
std::unique_ptr<TCardDialog> NewTfrmVex02() { return nullptr; }
std::unique_ptr<TCardDialog> NewTfrmOrb485() { return nullptr; }
std::unique_ptr<TCardDialog> NewTfrmDummy() { return nullptr; }

}  // namespace travon
