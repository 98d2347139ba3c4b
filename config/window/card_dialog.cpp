#include "config/window/card_dialog.h"

#include <QTimer>

#include <exception>
#include <string>

#include "bus/base_modul.h"
#include "core/error_channel.h"
#include "core/gui/owned_window.h"

namespace travon {

TCardDialog::TCardDialog(QWidget* parent) : QWidget(parent, kOwnedWindowFlags) {}

void TCardDialog::SetModule(TBaseModul* card) { module_ = card; }

void TCardDialog::Detach() {
  for (QTimer* timer : findChildren<QTimer*>()) timer->stop();
  if (module_ != nullptr) {
    module_->OnChange = nullptr;
    module_->OnReply = nullptr;
  }
  module_ = nullptr;
}

void TCardDialog::Release() {
  Detach();
  hide();
  // A handler of the dialog still runs: deleting now, or through an event that a wait inside
  // that handler would deliver, would free it under the handler's feet.
  if (running_ > 0) {
    released_ = true;
    return;
  }
  deleteLater();
}

void TCardDialog::Guarded(const char* handler, const std::function<void()>& body) {
  ++running_;
  RunReportingErrors(std::string(FormClassName()) + "." + handler, body);
  --running_;
  if (running_ == 0 && released_) deleteLater();
}

TCardDialogForm::~TCardDialogForm() {
  if (dialog_) dialog_->Release();
}

void TCardDialogForm::Close() {
  if (dialog_) dialog_->hide();
}

}  // namespace travon
