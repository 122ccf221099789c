#pragma once
// Shared set-up of the widget tests: one offscreen application, and message
// boxes answered by the test.

#include <QApplication>
#include <QString>
#include <vector>

#include "app/ui/MessageBoxes.h"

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
    return new QApplication(argc, argv);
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
