#pragma once
// Edit > Find: an edge of a signal, a pattern over several lines, or a bus
// value or text, searched forward or backward from the marker. The window
// stays open between searches; F3 and Shift+F3 repeat the last one.

#include <QDialog>
#include <functional>
#include <string>

#include "app/FindQuery.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableWidget;
class TDocument;

class TFindForm : public QDialog {
public:
  explicit TFindForm(QWidget* Parent = nullptr);

  // Lists the document's signals and buses, keeping what was chosen where it still exists.
  void Fill(const TDocument& Doc);
  // The query the fields describe; "" or what is wrong with them.
  std::string Query(TFindQuery& Out) const;
  // Shows the answer of the last search ("" for a hit).
  void ShowResult(const std::string& Message);

  // Find Next (true) or Find Previous (false) was pressed.
  std::function<void(bool Forward)> OnFind;

  QComboBox* KindCombo = nullptr;
  QComboBox* SignalCombo = nullptr;
  QComboBox* EdgeCombo = nullptr;
  QTableWidget* PatternTable = nullptr;
  QLineEdit* MinEdit = nullptr;
  QLineEdit* MaxEdit = nullptr;
  QComboBox* BusCombo = nullptr;
  QLineEdit* TextEdit = nullptr;
  QCheckBox* RegexCheck = nullptr;
  QComboBox* ScopeCombo = nullptr;
  QLabel* ResultLabel = nullptr;

private:
  QStackedWidget* Pages = nullptr;
};
