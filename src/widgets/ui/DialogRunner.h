#pragma once
// Every modal dialog of the program is shown through RunDialog, so the tests
// can fill it in and press its buttons instead of a user (a real exec would
// block an offscreen run).

#include <QDialog>
#include <functional>

// Shows Dialog modally; true when it was closed with OK (accepted).
using TDialogRunner = std::function<bool(QDialog& Dialog)>;

bool RunDialog(QDialog& Dialog);

// Replaces the modal loop; an empty runner brings the real one back. Returns
// the previous runner.
TDialogRunner SetDialogRunner(TDialogRunner Runner);
