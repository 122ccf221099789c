#pragma once
// Which traces the view shows: one check list entry per trace, in list order,
// ticked when the trace is visible. Made once and reused; the page fills it,
// shows it with RunDialog and hands the ticks to the document.

#include <QDialog>
#include <vector>

class QListWidget;
class QPushButton;
class TWaveFormList;

class TSignalBusVisibilityForm : public QDialog {
  Q_OBJECT
public:
  explicit TSignalBusVisibilityForm(QWidget* Parent = nullptr);

  QListWidget* SignalBusCheckListBox = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  // Every trace's name, in order, ticked when it is visible.
  void Fill(const TWaveFormList& Traces);
  // One tick per entry, in the order of Fill.
  std::vector<bool> Ticks() const;
};
