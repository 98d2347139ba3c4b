#pragma once
// The card dialogs by card class: one maker per dialog class.

#include <memory>
#include <string>

namespace travon {

class TCardDialog;

// The dialog for a card of this class name (compared without case): TfrmDun01 for "TDun01",
// TfrmVex01 for "TVex01", TfrmVex02 for "TVex02", TfrmOrb485 for "TIFCPorts", TfrmDummy for
// any other card.
std::unique_ptr<TCardDialog> NewCardDialog(const std::string& class_name);

// The makers, one per dialog class; each dialog's own unit defines its maker.
std::unique_ptr<TCardDialog> NewTfrmDun01();
std::unique_ptr<TCardDialog> NewTfrmVex01();
std::unique_ptr<TCardDialog> NewTfrmVex02();
std::unique_ptr<TCardDialog> NewTfrmOrb485();
std::unique_ptr<TCardDialog> NewTfrmDummy();

}  // namespace travon
