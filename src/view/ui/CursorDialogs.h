#pragma once
// The small modal dialogs of cursors, comments and Go To Time. Each is made
// once and reused: its caller fills it, shows it with RunDialog, and reads it
// afterwards; the OK handler checks what it must and keeps the dialog open on
// a bad entry.

#include <QDialog>
#include <QLabel>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "view/Comment.h"
#include "widgets/ui/ColorCombo.h"  // callers fill and read the colour boxes

class QLineEdit;
class QListWidget;
class QPushButton;

// Place Cursor and Cursor Properties; the caller sets the caption.
class TPlaceCursorForm : public QDialog {
  Q_OBJECT
public:
  explicit TPlaceCursorForm(QWidget* Parent = nullptr);

  QLineEdit* NameEdit = nullptr;
  QLineEdit* TimeEdit = nullptr;
  TColorCombo* ColorBox = nullptr;      // the line and the flag, lime at first
  TColorCombo* TextColorBox = nullptr;  // the flag's text, black at first
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  int64_t Time = 0;  // TimeEdit's value once OK accepted it

private:
  void OKBtnClick();
};

// A label that reports a click of the left mouse button.
class TClickLabel : public QLabel {
  Q_OBJECT
public:
  explicit TClickLabel(QWidget* Parent = nullptr);

signals:
  void Clicked();

protected:
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

private:
  bool Pressed = false;
};

// Insert Comment and Comment Properties; the caller sets the caption.
class TInsCommentForm : public QDialog {
  Q_OBJECT
public:
  explicit TInsCommentForm(QWidget* Parent = nullptr);

  QLineEdit* TextEdit = nullptr;
  TClickLabel* StaticText1 = nullptr;  // the font field; a click opens the font dialog
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  TFontSpec Font;
  bool FontChosen = false;  // Font was picked or shown, not the initial default

  // Asks for a font, starting from Font; true and Font changed when confirmed.
  // Empty means the platform's font dialog; tests answer it themselves.
  static std::function<bool(QFont& Font, QWidget* Parent)> AskFont;

  // Takes AFont and shows its name, drawn in it, in the font field.
  void ShowFont(const TFontSpec& AFont);

private:
  void ChangeFont();
};

// The go-to-time dialog; it stays above the other windows.
class TGotoTimeForm : public QDialog {
  Q_OBJECT
public:
  explicit TGotoTimeForm(QWidget* Parent = nullptr);

  QLineEdit* TimeEdit = nullptr;
  QPushButton* GoBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  int64_t Time = 0;  // TimeEdit's value once Go accepted it

private:
  void GoBtnClick();
};

// A list of names to pick one from; a click on a name closes it with OK.
class TMoreItemsForm : public QDialog {
  Q_OBJECT
public:
  explicit TMoreItemsForm(const QString& Caption, QWidget* Parent = nullptr);

  QListWidget* ListBox = nullptr;
  int Index = -1;  // the chosen row, -1 for none

  // Replaces the list with Names (Latin-1) and forgets the last choice.
  void Fill(const std::vector<std::string>& Names);

  void done(int Result) override;
};

// "More..." of the cursor submenus.
class TMoreCursorsForm : public TMoreItemsForm {
  Q_OBJECT
public:
  explicit TMoreCursorsForm(QWidget* Parent = nullptr);
};

// "More..." of the comment submenus.
class TMoreCommentsForm : public TMoreItemsForm {
  Q_OBJECT
public:
  explicit TMoreCommentsForm(QWidget* Parent = nullptr);
};

// The font a Qt font dialog returned, as a comment keeps it; Base gives what
// Qt has no word for (character set, colour).
TFontSpec FontSpecOf(const QFont& Font, const TFontSpec& Base);
