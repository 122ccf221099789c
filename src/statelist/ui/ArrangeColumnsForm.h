#pragma once
// The state list's arrange-columns dialog: which traces are listed and in
// what order, whether the row-number and time columns show, and the range of
// rows. Made once; the state list's owner fills it, shows it with RunDialog
// and, on OK, hands its arrangement to the document.

#include <QDialog>

#include "statelist/StateList.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class TDocument;
class TListPair;

class TArrangeColumnStateListForm : public QDialog {
  Q_OBJECT
public:
  explicit TArrangeColumnStateListForm(QWidget* Parent = nullptr);

  QGroupBox* ColumnsGroupBox = nullptr;
  TListPair* Columns = nullptr;  // WaveFormListBox: available traces, SelWaveFormListBox: the columns
  QCheckBox* TimeColumnCheckBox = nullptr;
  QCheckBox* SampleColumnCheckBox = nullptr;
  QGroupBox* RangeGroupBox = nullptr;
  QRadioButton* AllRadioButton = nullptr;
  QRadioButton* SelectedRadioButton = nullptr;
  QRadioButton* CursorRadioButton = nullptr;  // "From/To Cursor"
  QComboBox* FromCursorCombo = nullptr;
  QComboBox* ToCursorCombo = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  // Every trace available, the page's cursors in both cursor lists, then the
  // state list's current layout: its trace columns chosen in column order,
  // the two fixed columns' visibility and its range.
  void Fill(const TDocument& Doc);
  // What the dialog shows, for TDocument::ArrangeStateList.
  TStateListArrangement Arrangement(const TDocument& Doc) const;

protected:
  void showEvent(QShowEvent* Event) override;

private:
  // The cursor lists only mean something for the "From/To Cursor" range.
  void RangeClick();
};
