#pragma once
// The tool-bar customisation: which bars show, and which commands each bar
// holds, chosen by category from the one action list.

#include <QDialog>
#include <vector>

#include "app/ToolBarLayout.h"

class QAction;
class QListWidget;
class QToolBar;
class QTreeWidget;

class TCustomizeForm : public QDialog {
  Q_OBJECT
public:
  TCustomizeForm(const std::vector<QAction*>& AActions, const std::vector<QToolBar*>& ABars, QWidget* Parent = nullptr);

  QListWidget* BarList = nullptr;    // the bars, ticked when shown
  QTreeWidget* Commands = nullptr;   // categories and their commands, ticked when on the chosen bar

  // Takes the bars as they are now.
  void Fill();
  // Shows and hides the bars and puts the ticked commands on them, in the
  // action list's order.
  void Apply();

private:
  void ShowBar(int Row);
  void StoreBar();

  std::vector<QAction*> Actions;
  std::vector<QToolBar*> Bars;
  std::vector<std::vector<QAction*>> Chosen;  // per bar
  int CurrentBar = -1;
};

// Makes the Chosen commands Bar's: what stays keeps its place and separators,
// a new one goes after its neighbour in Actions (see ChooseBarCommands).
void SetBarCommands(QToolBar& Bar, const std::vector<QAction*>& Actions, const std::vector<QAction*>& Chosen);
// Bar's contents by the actions' object names, separators as BarSeparator.
TBarNames BarNames(const QToolBar& Bar);
// Builds Bar from Names, each a command of Actions or a separator.
void SetBarNames(QToolBar& Bar, const std::vector<QAction*>& Actions, const TBarNames& Names);
