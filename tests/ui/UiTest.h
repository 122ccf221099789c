#pragma once
// Shared set-up of the widget tests: one offscreen application, and message
// boxes answered by the test.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <functional>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <vector>

#include "widgets/ui/DialogRunner.h"
#include "widgets/ui/MessageBoxes.h"

inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "test_ui";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform cannot size windows by their hints; it says so every time.
    static const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
          if (!Message.contains("propagateSizeHints")) previous(Type, Context, Message);
        });
    auto* created = new QApplication(argc, argv);
    // No test reads or writes the user's own settings.
    static QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    return created;
  }();
  return *app;
}

// Records every message box and answers it with Answer.
class TBoxRecorder {
public:
  struct TBox {
    QString Caption, Text;
    QMessageBox::Icon Icon;
  };
  std::vector<TBox> Boxes;
  QMessageBox::StandardButton Answer = QMessageBox::Ok;

  TBoxRecorder() {
    TestApp();
    Previous = SetMessageBoxHandler([this](QWidget*, const QString& Caption, const QString& Text,
                                           QMessageBox::Icon Icon, QMessageBox::StandardButtons) {
      Boxes.push_back({Caption, Text, Icon});
      return Answer;
    });
  }
  ~TBoxRecorder() { SetMessageBoxHandler(Previous); }

private:
  TMessageBoxHandler Previous;
};

// The dialog's button captioned Text, or none.
inline QPushButton* Button(QWidget& Dialog, const QString& Text) {
  for (QPushButton* b : Dialog.findChildren<QPushButton*>())
    if (b->text() == Text) return b;
  return nullptr;
}

// Clicks the dialog's button captioned Text, as a user would.
inline void Press(QWidget& Dialog, const QString& Text) {
  if (QPushButton* b = Button(Dialog, Text))
    b->click();
  else
    ADD_FAILURE() << "no button " << Text.toStdString();
}

// The text of the label that names Field.
inline QString LabelOf(QWidget* Field) {
  for (QLabel* l : Field->window()->findChildren<QLabel*>())
    if (l->buddy() == Field) return l->text();
  return "(none)";
}

// Plays the user of every dialog that RunDialog shows: Act fills it in and
// presses its buttons; the answer is whether that accepted it.
class TDialogUser {
public:
  std::function<void(QDialog&)> Act;
  std::vector<QDialog*> Shown;

  TDialogUser() {
    TestApp();
    Previous = SetDialogRunner([this](QDialog& Dialog) {
      Shown.push_back(&Dialog);
      Dialog.setResult(QDialog::Rejected);
      Dialog.show();
      if (Act) Act(Dialog);
      const bool ok = Dialog.result() == QDialog::Accepted;
      Dialog.hide();
      return ok;
    });
  }
  ~TDialogUser() { SetDialogRunner(Previous); }

private:
  TDialogRunner Previous;
};
