#pragma once
// The two dialogs that make and edit measurements. Each is made once and
// reused: the list view fills it, shows it with RunDialog and reads it back.

#include <QDialog>
#include <cstdint>

class QComboBox;
class QPushButton;
class TCursor;
class TDocument;
class TListPair;

// Fills Combo with the page's cursors by name, then the marker (" X "); each
// entry carries its cursor. The first entry is chosen.
void FillCursorCombo(QComboBox* Combo, TDocument& Doc);
// The cursor of Combo's chosen entry, or none.
TCursor* ComboCursor(const QComboBox* Combo);
// Chooses Cursor's entry; nothing is chosen when it has none.
void SelectComboCursor(QComboBox* Combo, const TCursor* Cursor);

class TTimeIntervalForm : public QDialog {
  Q_OBJECT
public:
  explicit TTimeIntervalForm(QWidget* Parent = nullptr);

  QComboBox* FromCombo = nullptr;
  QComboBox* ToCombo = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  // Both lists get the page's cursors and the marker; From starts at the
  // first entry, To at the second (the interval between the first two).
  void Fill(TDocument& Doc);
  TCursor* From() const { return ComboCursor(FromCombo); }
  TCursor* To() const { return ComboCursor(ToCombo); }
};

class TValueAtForm : public QDialog {
  Q_OBJECT
public:
  explicit TValueAtForm(QWidget* Parent = nullptr);

  QComboBox* CursorCombo = nullptr;
  QComboBox* BaseCombo = nullptr;  // "Hexadecimal", "Decimal", "Binary": measure kind - 2
  TListPair* Signals = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  // The cursors as for a time interval; every signal of the page (no bus)
  // available, none chosen. Base keeps its last choice.
  void Fill(TDocument& Doc);
  TCursor* Cursor() const { return ComboCursor(CursorCombo); }
  // The measure kind of the chosen base.
  uint8_t Kind() const;
  void SetKind(uint8_t Kind);
};

struct TMeasurementDialogs {
  TTimeIntervalForm TimeInterval;
  TValueAtForm ValueAt;
};
