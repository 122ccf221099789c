/*
 * Builds a widget from two single-selection lists, "available" on the left and "chosen" on the
 * right, with move buttons between them and order buttons beside the chosen list. Each entry
 * carries a uint32 id in its UserRole data. MoveEntry moves an item object between the lists and
 * leaves nothing selected. Up, Down and Order swap only the text and id of two rows through
 * ExchangeListItems. The Moving flag is raised around every change the code makes itself, so the
 * selection handlers enable ">>" or "<<" only when the user picks an entry.
 */
#include "widgets/ui/ListPair.h"

#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/ui/DesignScale.h"

namespace {

// An item that has no UserRole data reads as id 0, since an invalid QVariant converts to 0.
uint32_t IdOf(const QListWidgetItem* Item) { return Item->data(Qt::UserRole).toUInt(); }

// Ids are returned top to bottom, so Chosen gives the order the user arranged.
std::vector<uint32_t> Ids(const QListWidget* List) {
  std::vector<uint32_t> ids;
  ids.reserve(static_cast<size_t>(List->count()));
  for (int i = 0; i < List->count(); ++i) ids.push_back(IdOf(List->item(i)));
  return ids;
}

QListWidget* NewList(QWidget* Parent) {
  auto* list = new QListWidget(Parent);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setMinimumWidth(DesignPx(120, list));
  return list;
}

}  // namespace

// Only the first selected item is read; single selection mode ensures there is at most one.
int ChosenRow(const QListWidget* List) {
  const QList<QListWidgetItem*> chosen = List->selectedItems();
  return chosen.isEmpty() ? -1 : List->row(chosen.first());
}

TListPair::TListPair(QWidget* Parent) : QWidget(Parent) {
  WaveFormListBox = NewList(this);
  SelWaveFormListBox = NewList(this);
  AddBtn = new QPushButton(">>", this);
  RemoveBtn = new QPushButton("<<", this);
  UpBtn = new QPushButton("Up", this);
  DownBtn = new QPushButton("Down", this);
  ReverseOrderButton = new QPushButton("Order", this);
  ReverseOrderButton->setToolTip("Reverse Signal Order");
  // Nothing is chosen yet, so there is nothing to move.
  AddBtn->setEnabled(false);
  RemoveBtn->setEnabled(false);
  // With auto-default off, pressing Enter inside a hosting dialog does not press whichever of
  // these buttons has focus.
  for (QPushButton* b : {AddBtn, RemoveBtn, UpBtn, DownBtn, ReverseOrderButton}) b->setAutoDefault(false);

  auto* moves = new QVBoxLayout;
  moves->addStretch();
  moves->addWidget(AddBtn);
  moves->addWidget(RemoveBtn);
  moves->addStretch();
  auto* order = new QVBoxLayout;
  order->addStretch();
  order->addWidget(UpBtn);
  order->addWidget(DownBtn);
  order->addWidget(ReverseOrderButton);
  order->addStretch();
  // Grid columns: 0 is the available list, 1 the move buttons, 2 the chosen list, 3 the order
  // buttons.
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(WaveFormListBox, 0, 0);
  layout->addLayout(moves, 0, 1);
  layout->addWidget(SelWaveFormListBox, 0, 2);
  layout->addLayout(order, 0, 3);

  connect(AddBtn, &QPushButton::clicked, this, &TListPair::AddBtnClick);
  connect(RemoveBtn, &QPushButton::clicked, this, &TListPair::RemoveBtnClick);
  connect(UpBtn, &QPushButton::clicked, this, &TListPair::UpBtnClick);
  connect(DownBtn, &QPushButton::clicked, this, &TListPair::DownBtnClick);
  connect(ReverseOrderButton, &QPushButton::clicked, this, &TListPair::ReverseOrderButtonClick);

  // An entry picked with the mouse or the arrow keys can be moved.
  connect(WaveFormListBox, &QListWidget::itemClicked, AddBtn, [this] { AddBtn->setEnabled(true); });
  connect(SelWaveFormListBox, &QListWidget::itemClicked, RemoveBtn, [this] { RemoveBtn->setEnabled(true); });
  // These handlers only ever enable a button. Disabling happens in the click handlers, and the
  // Moving guard keeps selection changes made by code from turning a button back on.
  connect(WaveFormListBox, &QListWidget::itemSelectionChanged, AddBtn, [this] {
    if (!Moving && ChosenRow(WaveFormListBox) >= 0) AddBtn->setEnabled(true);
  });
  connect(SelWaveFormListBox, &QListWidget::itemSelectionChanged, RemoveBtn, [this] {
    if (!Moving && ChosenRow(SelWaveFormListBox) >= 0) RemoveBtn->setEnabled(true);
  });
  // A double click has already selected the clicked item, so AddBtnClick moves that item.
  connect(WaveFormListBox, &QListWidget::itemDoubleClicked, this, &TListPair::AddBtnClick);
  connect(SelWaveFormListBox, &QListWidget::itemDoubleClicked, this, &TListPair::SelDoubleClick);
}

void TListPair::Clear() {
  // Clearing fires selection changes; Moving keeps them from enabling buttons.
  Moving = true;
  WaveFormListBox->clear();
  SelWaveFormListBox->clear();
  Moving = false;
}

void TListPair::AddAvailable(const std::string& Name, uint32_t Id) {
  // The name's bytes are read as Latin-1, one character per byte.
  auto* item = new QListWidgetItem(QString::fromLatin1(Name.data(), static_cast<qsizetype>(Name.size())));
  item->setData(Qt::UserRole, QVariant::fromValue(Id));
  Moving = true;
  WaveFormListBox->addItem(item);
  Moving = false;
}

// This is a linear search. When two entries share an id, only the first is moved. When no entry
// has the id, nothing changes.
bool TListPair::Choose(uint32_t Id) {
  for (int i = 0; i < WaveFormListBox->count(); ++i) {
    if (IdOf(WaveFormListBox->item(i)) != Id) continue;
    MoveEntry(WaveFormListBox, i, SelWaveFormListBox);
    return true;
  }
  return false;
}

std::vector<uint32_t> TListPair::Available() const { return Ids(WaveFormListBox); }

std::vector<uint32_t> TListPair::Chosen() const { return Ids(SelWaveFormListBox); }

void TListPair::MoveEntry(QListWidget* From, int Row, QListWidget* To) {
  Moving = true;
  // takeItem detaches the item from From, and addItem appends it to the end of To and gives To
  // ownership of it.
  QListWidgetItem* item = From->takeItem(Row);
  To->addItem(item);
  // The item may arrive still selected; clearing that keeps the target list without a choice.
  item->setSelected(false);
  // The list would pick a neighbour as its next choice; a move leaves none.
  From->setCurrentItem(nullptr);
  From->clearSelection();
  Moving = false;
}

void TListPair::AddBtnClick() {
  const int row = ChosenRow(WaveFormListBox);
  // With nothing chosen, nothing moves and the button keeps its state.
  if (row < 0) return;
  MoveEntry(WaveFormListBox, row, SelWaveFormListBox);
  // The moved entry is no longer available, and nothing else is chosen there, so ">>" waits for a
  // new pick.
  AddBtn->setEnabled(false);
}

void TListPair::RemoveBtnClick() {
  const int row = ChosenRow(SelWaveFormListBox);
  if (row < 0) return;
  MoveEntry(SelWaveFormListBox, row, WaveFormListBox);
  RemoveBtn->setEnabled(false);
}

// The item argument is unused; the selected row is the one the double click landed on.
void TListPair::SelDoubleClick(QListWidgetItem*) {
  const int row = ChosenRow(SelWaveFormListBox);
  if (row < 0) return;
  // Which button goes dark depends on BackDoubleClickDisablesAdd, which each host sets.
  MoveEntry(SelWaveFormListBox, row, WaveFormListBox);
  (BackDoubleClickDisablesAdd ? AddBtn : RemoveBtn)->setEnabled(false);
}

// Swaps the two entries' contents; the choice stays with the entry that was
// chosen, so repeated Up or Down presses keep moving it.
void TListPair::Exchange(int A, int B) {
  QListWidget* list = SelWaveFormListBox;
  // The row is read before the swap, because the swap moves contents and not the item; the
  // selection would otherwise stay on the old row, which now holds the other entry.
  const int chosen = ChosenRow(list);
  ExchangeListItems(list, A, B);
  if (chosen == A || chosen == B) {
    Moving = true;
    // For example, if row 2 is chosen and Up is pressed, Exchange(2, 1) swaps the contents and
    // makes row 1 current. In single selection mode that also selects row 1, so the same entry
    // stays chosen.
    list->setCurrentRow(chosen == A ? B : A);
    Moving = false;
  }
}

void TListPair::UpBtnClick() {
  const int row = ChosenRow(SelWaveFormListBox);
  // Row 0, or no choice at all (-1), cannot move up.
  if (SelWaveFormListBox->count() >= 2 && row > 0) Exchange(row, row - 1);
}

void TListPair::DownBtnClick() {
  const int row = ChosenRow(SelWaveFormListBox);
  // For example, with 3 rows and row 2 chosen, the condition 2 < 2 fails, so the last row does not
  // move down.
  if (SelWaveFormListBox->count() >= 2 && row >= 0 && row < SelWaveFormListBox->count() - 1) Exchange(row, row + 1);
}

void TListPair::ReverseOrderButtonClick() {
  const int count = SelWaveFormListBox->count();
  if (count < 2) return;
  // For example, with 5 rows the swaps are (0,4) and (1,3), and the middle row stays. Each
  // Exchange keeps the choice on its entry.
  for (int i = 0; i < count / 2; ++i) Exchange(i, count - 1 - i);
}

// A and B must be existing rows. The item objects stay in place, so selection and flags stay with
// the row while the text and id travel.
void ExchangeListItems(QListWidget* List, int A, int B) {
  QListWidgetItem* a = List->item(A);
  QListWidgetItem* b = List->item(B);
  const QString text = a->text();
  const QVariant data = a->data(Qt::UserRole);
  a->setText(b->text());
  a->setData(Qt::UserRole, b->data(Qt::UserRole));
  b->setText(text);
  b->setData(Qt::UserRole, data);
}
