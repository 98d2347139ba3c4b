#include "config/window/card_dialog.h"

#include <QTimer>

#include "bus/base_modul.h"

namespace travon {

TCardDialog::TCardDialog(QWidget* parent) : QWidget(parent, Qt::Window) {}

void TCardDialog::SetModule(TBaseModul* card) { module_ = card; }

void TCardDialog::Detach() {
  for (QTimer* timer : findChildren<QTimer*>()) timer->stop();
  if (module_ != nullptr) {
    module_->OnChange = nullptr;
    module_->OnReply = nullptr;
  }
  module_ = nullptr;
}

TCardDialogForm::~TCardDialogForm() {
  if (!dialog_) return;
  dialog_->Detach();
  dialog_->hide();
  dialog_->deleteLater();
}

void TCardDialogForm::Close() {
  if (dialog_) dialog_->hide();
}

}  // namespace travon
