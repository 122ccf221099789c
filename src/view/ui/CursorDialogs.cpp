/*
 * The modal dialogs for placing a cursor, inserting a comment, going to a time and picking from a
 * list of names. The OK and Go handlers share ReadTime, so the dialog closes only once the time
 * text has parsed into Time. A click on the comment font label runs ChangeFont, which asks through
 * the AskFont hook or the Qt font dialog. FontSpecOf turns the answer into a TFontSpec, and
 * ShowFont stores it and draws it. In the list pickers, Fill resets Index to -1, a click or Enter
 * on a row sets Index and accepts, and done clears Index again on any close that is not an accept.
 */
#include "view/ui/CursorDialogs.h"

#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "widgets/ui/MessageBoxes.h"
#include "view/TimeText.h"
#include "widgets/ui/ColorCombo.h"
#include "widgets/ui/DesignScale.h"
#include "view/ui/QtTextMeasurer.h"
#include "view/ui/QtTraceCanvas.h"

namespace {

// The text of a time field as the parser wants it. False, after telling the
// user, when it is no time; the field keeps the text so it can be corrected.
bool ReadTime(QWidget* Dialog, QLineEdit* Edit, int64_t& Time) {
  // Only a true return means Time holds the parsed value; characters outside Latin-1 do not
  // survive the toLatin1 conversion.
  if (StrToTime(Edit->text().toLatin1().toStdString(), Time)) return true;
  ShowMessageBox(Dialog, "Error", "Incorect Time Value", QMessageBox::Critical);
  // Focus goes back to the bad field so the user can retype at once.
  Edit->setFocus();
  return false;
}

// A row of buttons at the bottom right; the first is the default one.
QHBoxLayout* ButtonRow(QPushButton* Default, QPushButton* Cancel) {
  // As the dialog's default button it is pressed by Enter in any of the line edits, so Enter runs
  // the same check as a click.
  Default->setDefault(true);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(Default);
  row->addWidget(Cancel);
  return row;
}

// Modal, and without the help button some platforms add to dialogs.
void SetUpDialog(QDialog* Dialog) {
  Dialog->setModal(true);
  Dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

}  // namespace

// ---------------------------------------------------------------------------

TPlaceCursorForm::TPlaceCursorForm(QWidget* Parent) : QDialog(Parent) {
  SetUpDialog(this);
  NameEdit = new QLineEdit(this);
  TimeEdit = new QLineEdit(this);
  ColorBox = new TColorCombo(this);
  // 0x0000FF00 equals the "Lime" entry, so the combo selects that named entry and adds no Custom
  // one.
  ColorBox->SetColor(0x0000FF00);
  TextColorBox = new TColorCombo(this);
  // Zero is the "Black" entry, the combo's first row.
  TextColorBox->SetColor(0x00000000);
  OKBtn = new QPushButton("OK", this);
  CancelBtn = new QPushButton("Cancel", this);

  auto* form = new QFormLayout;
  form->addRow("Name", NameEdit);
  form->addRow("Time", TimeEdit);
  form->addRow("Color", ColorBox);
  form->addRow("Font Color", TextColorBox);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(ButtonRow(OKBtn, CancelBtn));
  // The dialog takes its layout's size hint and cannot be resized by the user.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // OK goes through OKBtnClick instead of straight to accept, so a bad time keeps the dialog open.
  connect(OKBtn, &QPushButton::clicked, this, &TPlaceCursorForm::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TPlaceCursorForm::OKBtnClick() {
  if (ReadTime(this, TimeEdit, Time)) accept();
}

// ---------------------------------------------------------------------------

TClickLabel::TClickLabel(QWidget* Parent) : QLabel(Parent) {}

void TClickLabel::mousePressEvent(QMouseEvent* Event) {
  // Only a left press arms the click; a press of another button disarms it.
  Pressed = Event->button() == Qt::LeftButton;
  QLabel::mousePressEvent(Event);
}

// Like a button: the click counts when the button comes up over the field.
void TClickLabel::mouseReleaseEvent(QMouseEvent* Event) {
  // The position is in the label's own coordinates, so a release dragged off the label is no
  // click.
  const bool click = Pressed && Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint());
  Pressed = false;
  QLabel::mouseReleaseEvent(Event);
  // The signal is sent after the base handler has run, so a slot that opens a modal dialog does so
  // once the label has finished with the event.
  if (click) emit Clicked();
}

// ---------------------------------------------------------------------------

std::function<bool(QFont& Font, QWidget* Parent)> TInsCommentForm::AskFont;

TInsCommentForm::TInsCommentForm(QWidget* Parent) : QDialog(Parent) {
  SetUpDialog(this);
  TextEdit = new QLineEdit(this);
  StaticText1 = new TClickLabel(this);
  StaticText1->setText("Change Font");
  StaticText1->setCursor(Qt::PointingHandCursor);
  StaticText1->setFrameShape(QFrame::StyledPanel);
  StaticText1->setFrameShadow(QFrame::Sunken);
  StaticText1->setMinimumWidth(DesignPx(180, this));
  OKBtn = new QPushButton("OK", this);
  CancelBtn = new QPushButton("Cancel", this);

  auto* form = new QFormLayout;
  form->addRow("Text", TextEdit);
  form->addRow("Font", StaticText1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(ButtonRow(OKBtn, CancelBtn));
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Clicking the font field opens the font chooser; there is no separate button.
  connect(StaticText1, &TClickLabel::Clicked, this, &TInsCommentForm::ChangeFont);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Called by callers to preset the font and by ChangeFont after a choice; in both cases FontChosen
// becomes true.
void TInsCommentForm::ShowFont(const TFontSpec& AFont) {
  Font = AFont;
  FontChosen = true;
  StaticText1->setFont(CommentFont(Font));
  QPalette palette = StaticText1->palette();
  // WindowText is the role QLabel draws its text with, so the name shows in the comment's colour.
  palette.setColor(QPalette::WindowText, ToQColor(Font.Color));
  StaticText1->setPalette(palette);
  StaticText1->setText(QString::fromLatin1(Font.Name.c_str()));
}

void TInsCommentForm::ChangeFont() {
  // The chooser opens on the current font, built from Font by CommentFont.
  QFont font = CommentFont(Font);
  bool ok = false;
  if (AskFont) {
    ok = AskFont(font, this);
  } else {
    // chosen is used only when ok is true, so cancelling leaves font as it was.
    const QFont chosen = QFontDialog::getFont(&ok, font, this);
    if (ok) font = chosen;
  }
  // The current Font is passed as Base, so the fields Qt does not carry, such as the colour, keep
  // their values.
  if (ok) ShowFont(FontSpecOf(font, Font));
}

TFontSpec FontSpecOf(const QFont& Font, const TFontSpec& Base) {
  TFontSpec result = Base;
  result.Name = Font.family().toLatin1().toStdString();
  // A font given in pixels has no point size; count 96 pixels to the inch.
  const double points = Font.pointSizeF() > 0 ? Font.pointSizeF() : Font.pixelSize() * 72.0 / 96.0;
  // The size never drops below 1; 0.4 points would round to 0 and becomes 1.
  result.Size = std::max(1, static_cast<int>(std::lround(points)));
  // Style is a bit set: bold 1, italic 2, underline 4, strike-out 8, so bold underlined gives 5.
  result.Style =
      (Font.bold() ? 1 : 0) | (Font.italic() ? 2 : 0) | (Font.underline() ? 4 : 0) | (Font.strikeOut() ? 8 : 0);
  return result;
}

// ---------------------------------------------------------------------------

TGotoTimeForm::TGotoTimeForm(QWidget* Parent) : QDialog(Parent) {
  SetUpDialog(this);
  setWindowTitle("Go To Time");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  TimeEdit = new QLineEdit(this);
  GoBtn = new QPushButton("Go", this);
  CancelBtn = new QPushButton("Cancel", this);

  auto* form = new QFormLayout;
  form->addRow("Time", TimeEdit);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(ButtonRow(GoBtn, CancelBtn));
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(GoBtn, &QPushButton::clicked, this, &TGotoTimeForm::GoBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TGotoTimeForm::GoBtnClick() {
  if (ReadTime(this, TimeEdit, Time)) accept();
}

// ---------------------------------------------------------------------------

TMoreItemsForm::TMoreItemsForm(const QString& Caption, QWidget* Parent) : QDialog(Parent) {
  SetUpDialog(this);
  setWindowTitle(Caption);
  ListBox = new QListWidget(this);
  ListBox->setSelectionMode(QAbstractItemView::SingleSelection);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ListBox);
  resize(DesignPx(QSize(200, 260), this));
  // The name clicked is the choice; so is the one Enter is pressed on, which
  // the list makes current without selecting it.
  const auto choose = [this](QListWidgetItem* Item) {
    // The clicked item's row becomes the choice before the dialog closes.
    Index = ListBox->row(Item);
    accept();
  };
  connect(ListBox, &QListWidget::itemClicked, this, choose);
  connect(ListBox, &QListWidget::itemActivated, this, choose);
}

void TMoreItemsForm::Fill(const std::vector<std::string>& Names) {
  ListBox->clear();
  for (const std::string& name : Names)
    ListBox->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
  // A new list has no choice yet, even if the same names were chosen from before.
  Index = -1;
}

void TMoreItemsForm::done(int Result) {
  // Cancel, Escape and the close box all end here with Rejected, so a caller reading Index after
  // them sees -1.
  if (Result != Accepted) Index = -1;
  QDialog::done(Result);
}

TMoreCursorsForm::TMoreCursorsForm(QWidget* Parent) : TMoreItemsForm("Select Cursor", Parent) {}

TMoreCommentsForm::TMoreCommentsForm(QWidget* Parent) : TMoreItemsForm("Select Comment", Parent) {}
