#pragma once
// The Import dialog: shown when a value change dump or a sigrok session could
// not be read as it is, or was read with notes. It names the file, takes a
// sample rate for a session that states none and shows what the reader said.
// The main window runs it with RunDialog and tries the import again on Import.

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TImportForm : public QDialog {
  Q_OBJECT
public:
  explicit TImportForm(QWidget* Parent = nullptr);

  QLineEdit* FileEdit = nullptr;
  QPushButton* BrowseBtn = nullptr;
  QLineEdit* RateEdit = nullptr;
  QPlainTextEdit* MessageView = nullptr;
  QPushButton* ImportBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  // Browse asks for another file here.
  std::function<QString()> AskFileName;

  // The file could not be read: its message; the fields stay for another try.
  void ShowRefusal(const QString& FileName, const QString& Message);
  // The file was read with notes (defaults taken, channels skipped): only Close.
  void ShowNotes(const QString& FileName, const QString& Notes);
};
