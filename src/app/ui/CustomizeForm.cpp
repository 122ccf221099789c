/*
 * Lets the user choose, for each tool bar, whether it shows and which commands it holds, and then
 * rebuilds the bars. Fill copies each bar's non-separator actions into Chosen, one list per bar.
 * Choosing a row in BarList runs ShowBar, which first saves the ticks of the bar shown before
 * through StoreBar and then builds a category tree of every action, ticking those in the new bar's
 * list. Apply stores the ticks of the last bar shown and passes each list to SetBarCommands.
 * SetBarCommands merges the list with the bar's present layout by object name. Fill must run
 * before Apply, which indexes Chosen and BarList by bar.
 */
#include "app/ui/CustomizeForm.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "widgets/ui/DesignScale.h"

// Each entry is an action's object name, or BarSeparator for a separator, in the bar's order; this
// is the form written to the settings and read back through SetBarNames.
TBarNames BarNames(const QToolBar& Bar) {
  TBarNames names;
  for (const QAction* a : Bar.actions()) names.push_back(a->isSeparator() ? BarSeparator : a->objectName().toStdString());
  return names;
}

// The bar is emptied first, so it ends up holding only what Names lists; a name that matches no
// object name in Actions adds nothing.
void SetBarNames(QToolBar& Bar, const std::vector<QAction*>& Actions, const TBarNames& Names) {
  Bar.clear();
  for (const std::string& name : Names) {
    if (name == BarSeparator) {
      Bar.addSeparator();
      continue;
    }
    for (QAction* a : Actions)
      if (a->objectName().toStdString() == name) Bar.addAction(a);
  }
}

// Works in names: the bar's present layout, every command name in Actions' order and the set of
// chosen names go to ChooseBarCommands, and its answer is rebuilt into Bar. The set ignores the
// order of Chosen.
void SetBarCommands(QToolBar& Bar, const std::vector<QAction*>& Actions, const std::vector<QAction*>& Chosen) {
  TBarNames all;
  std::set<std::string> chosen;
  for (const QAction* a : Actions) all.push_back(a->objectName().toStdString());
  for (const QAction* a : Chosen) chosen.insert(a->objectName().toStdString());
  SetBarNames(Bar, Actions, ChooseBarCommands(BarNames(Bar), all, chosen));
}

TCustomizeForm::TCustomizeForm(const std::vector<QAction*>& AActions, const std::vector<QToolBar*>& ABars,
                               QWidget* Parent)
    : QDialog(Parent), Actions(AActions), Bars(ABars) {
  setWindowTitle("Customize");
  BarList = new QListWidget(this);
  Commands = new QTreeWidget(this);
  Commands->setHeaderHidden(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* lists = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel("Toolbars", this));
  left->addWidget(BarList);
  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel("Commands", this));
  right->addWidget(Commands);
  lists->addLayout(left);
  // The command tree gets stretch factor 1, so extra width goes to it and the bar list keeps its
  // natural width.
  lists->addLayout(right, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(lists);
  layout->addWidget(buttons);
  resize(DesignPx(QSize(520, 420), this));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Each change of row runs ShowBar, which saves the ticks of the bar being left before it shows
  // the new one.
  connect(BarList, &QListWidget::currentRowChanged, this, [this](int Row) { ShowBar(Row); });
}

void TCustomizeForm::Fill() {
  Chosen.clear();
  // Signals stay blocked while the list is rebuilt, so clearing and adding rows cannot run ShowBar
  // against a Chosen that is only half filled.
  BarList->blockSignals(true);
  BarList->clear();
  for (QToolBar* bar : Bars) {
    auto* item = new QListWidgetItem(bar->windowTitle(), BarList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(bar->isVisible() || !bar->isHidden() ? Qt::Checked : Qt::Unchecked);
    std::vector<QAction*> on;
    for (QAction* a : bar->actions())
      if (!a->isSeparator()) on.push_back(a);
    Chosen.push_back(on);
  }
  BarList->blockSignals(false);
  // CurrentBar is reset before a row is chosen, so the ShowBar that follows finds no bar to store
  // and cannot write the old tree over the fresh copy in Chosen.
  CurrentBar = -1;
  BarList->setCurrentRow(Bars.empty() ? -1 : 0);
}

void TCustomizeForm::StoreBar() {
  // With no bar shown, as right after Fill, there is nothing to store.
  if (CurrentBar < 0 || CurrentBar >= static_cast<int>(Chosen.size())) return;
  std::vector<QAction*>& on = Chosen[CurrentBar];
  on.clear();
  for (int c = 0; c < Commands->topLevelItemCount(); ++c) {
    QTreeWidgetItem* category = Commands->topLevelItem(c);
    for (int i = 0; i < category->childCount(); ++i)
      if (category->child(i)->checkState(0) == Qt::Checked)
        on.push_back(static_cast<QAction*>(category->child(i)->data(0, Qt::UserRole).value<void*>()));
  }
}

void TCustomizeForm::ShowBar(int Row) {
  StoreBar();
  // CurrentBar moves only after StoreBar, so the ticks are saved to the bar that was on show.
  CurrentBar = Row;
  Commands->clear();
  // A row out of range, such as -1 when the list is empty, leaves the tree empty.
  if (Row < 0 || Row >= static_cast<int>(Chosen.size())) return;
  const std::vector<QAction*>& on = Chosen[Row];
  for (QAction* a : Actions) {
    const QString category = a->property("category").toString();
    // findItems looks only at the top-level items, the categories, so each category text gets one
    // parent. Actions A and C in "File" and B in "Edit" give File (A, C), then Edit (B), in order
    // of first appearance.
    QList<QTreeWidgetItem*> found = Commands->findItems(category, Qt::MatchExactly);
    QTreeWidgetItem* parent = found.isEmpty() ? new QTreeWidgetItem(Commands, {category}) : found.front();
    auto* item = new QTreeWidgetItem(parent, {a->text()});
    item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(a));
    item->setCheckState(0, std::find(on.begin(), on.end(), a) != on.end() ? Qt::Checked : Qt::Unchecked);
  }
  Commands->expandAll();
}

void TCustomizeForm::Apply() {
  // Stored first, so ticks on the bar still on show count too.
  StoreBar();
  for (size_t b = 0; b < Bars.size(); ++b) {
    SetBarCommands(*Bars[b], Actions, Chosen[b]);
    Bars[b]->setVisible(BarList->item(static_cast<int>(b))->checkState() == Qt::Checked);
  }
}
