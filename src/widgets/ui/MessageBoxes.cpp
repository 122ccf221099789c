/*
 * Shows a message box through a replaceable handler held in a function-local static, or else
 * through a real QMessageBox, whose exec result is read as the pressed standard button.
 */
#include "widgets/ui/MessageBoxes.h"

namespace {
TMessageBoxHandler& Handler() {
  static TMessageBoxHandler handler;
  return handler;
}
}  // namespace

QMessageBox::StandardButton ShowMessageBox(QWidget* Parent, const QString& Caption, const QString& Text,
                                           QMessageBox::Icon Icon, QMessageBox::StandardButtons Buttons) {
  if (Handler()) return Handler()(Parent, Caption, Text, Icon, Buttons);
  QMessageBox box(Icon, Caption, Text, Buttons, Parent);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler AHandler) {
  TMessageBoxHandler old = std::move(Handler());
  Handler() = std::move(AHandler);
  return old;
}
