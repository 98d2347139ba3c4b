/*
 * Picks the card dialog for a card's class name by comparing the upper-cased name with the known
 * classes. Any name that is not listed gets the dummy dialog's maker.
 */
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

}  // namespace travon
