/*
 * Runs a dialog through a replaceable runner held in a function-local static, or through the
 * dialog's own exec when no runner is set.
 */
#include "widgets/ui/DialogRunner.h"

#include <utility>

namespace {
TDialogRunner& Runner() {
  static TDialogRunner runner;
  return runner;
}
}  // namespace

bool RunDialog(QDialog& Dialog) {
  if (Runner()) return Runner()(Dialog);
  return Dialog.exec() == QDialog::Accepted;
}

// std::exchange stores the new runner and hands back the old one, so a test can restore it
// afterwards.
TDialogRunner SetDialogRunner(TDialogRunner ARunner) { return std::exchange(Runner(), std::move(ARunner)); }
