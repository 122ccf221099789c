/*
 * Builds the Import dialog and switches it between two states. ShowRefusal opens the fields for
 * another try: file and rate can be edited, Browse works, Import shows and Cancel reads Cancel.
 * ShowNotes locks them and leaves only Close, because the file has already been read. The caller
 * reads FileEdit and RateEdit after an accepted run.
 */
#include "app/ui/ImportForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/ui/DesignScale.h"

TImportForm::TImportForm(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle("Import");
  setModal(true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setSizeGripEnabled(true);

  FileEdit = new QLineEdit(this);
  BrowseBtn = new QPushButton("Browse...", this);
  RateEdit = new QLineEdit(this);
  RateEdit->setPlaceholderText("as the file states it");
  RateEdit->setToolTip("The sample rate of a sigrok session that states none, e.g. 24 MHz or 2.4MHz");
  MessageView = new QPlainTextEdit(this);
  MessageView->setReadOnly(true);
  ImportBtn = new QPushButton("Import", this);
  ImportBtn->setDefault(true);
  CancelBtn = new QPushButton("Cancel", this);

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(FileEdit, 1);
  fileRow->addWidget(BrowseBtn);
  auto* fields = new QFormLayout;
  fields->addRow("&File:", fileRow);
  fields->addRow("Sample &rate:", RateEdit);
  // The "&File:" label stands beside a layout, which cannot take focus, so its buddy is set to the
  // line edit; Alt+F then reaches the path.
  static_cast<QLabel*>(fields->labelForField(fileRow))->setBuddy(FileEdit);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ImportBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(MessageView, 1);
  layout->addLayout(buttons);
  // Room for a path and a few lines of the reader's message: 72 letters by 16 lines.
  resize(DesignPx(QSize(396, 208), this));

  connect(BrowseBtn, &QPushButton::clicked, this, [this] {
    // Without AskFileName, or when it returns an empty name such as a cancelled file dialog, the
    // path stays as it was.
    const QString name = AskFileName ? AskFileName() : QString();
    if (!name.isEmpty()) FileEdit->setText(name);
  });
  // Import only accepts; the caller reads the fields and tries again.
  connect(ImportBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TImportForm::ShowRefusal(const QString& FileName, const QString& Message) {
  FileEdit->setText(FileName);
  // Undoes each thing ShowNotes sets, so one form can go from notes back to a refusal.
  FileEdit->setReadOnly(false);
  RateEdit->setReadOnly(false);
  BrowseBtn->setEnabled(true);
  ImportBtn->show();
  CancelBtn->setText("Cancel");
  MessageView->setPlainText("Not imported:\n" + Message);
  RateEdit->setFocus();
}

void TImportForm::ShowNotes(const QString& FileName, const QString& Notes) {
  FileEdit->setText(FileName);
  FileEdit->setReadOnly(true);
  RateEdit->setReadOnly(true);
  BrowseBtn->setEnabled(false);
  ImportBtn->hide();
  CancelBtn->setText("Close");
  // With Import hidden, Close becomes the default, so Enter closes the dialog.
  CancelBtn->setDefault(true);
  MessageView->setPlainText("Imported, with these notes:\n" + Notes);
}
