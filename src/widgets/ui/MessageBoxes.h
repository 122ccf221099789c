#pragma once
// Every message box of the program goes through ShowMessageBox, so the tests
// can answer them instead of a user (a real box would block an offscreen run).

#include <QMessageBox>
#include <QString>
#include <functional>

using TMessageBoxHandler = std::function<QMessageBox::StandardButton(
    QWidget* Parent, const QString& Caption, const QString& Text, QMessageBox::Icon Icon,
    QMessageBox::StandardButtons Buttons)>;

QMessageBox::StandardButton ShowMessageBox(QWidget* Parent, const QString& Caption, const QString& Text,
                                           QMessageBox::Icon Icon,
                                           QMessageBox::StandardButtons Buttons = QMessageBox::Ok);

// Replaces the boxes; an empty handler brings the real ones back. Returns the
// previous handler.
TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler Handler);
