/*
 * Builds the Find dialog: three pages in a stack chosen by the kind combo (edge, pattern, bus
 * value), plus a scope choice, and turns its fields into a TFindQuery. Fill reloads the signal and
 * bus lists and the pattern table from a document, keeping earlier choices by trace id. Query
 * reads the fields back and returns a message when they do not describe a search. The buttons only
 * call OnFind, so the owner runs the search, and ShowResult puts its answer under the fields.
 */
#include "app/ui/FindForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/Document.h"
#include "view/TimeText.h"
#include "widgets/ui/DesignScale.h"

namespace {

// The pattern table's states, in the order of its combo boxes.
const char* const kStates[] = {"-", "0", "1", "X", "Rising", "Falling"};
// Index by index the match for each entry of kStates. The lmAny at index 0 is never read, because
// Query skips state 0; "X" at index 3 matches any level.
constexpr TLineMatch kMatches[] = {lmAny, lmLow, lmHigh, lmAny, lmRising, lmFalling};

QString Latin1(const std::string& Text) { return QString::fromLatin1(Text.c_str()); }

// Fills Combo with the traces of one kind, their ids as item data, choosing
// the current trace when it is of that kind, else keeping the chosen one.
void FillTraces(QComboBox* Combo, const TDocument& Doc, bool Buses) {
  const TWaveForm* current = Doc.CurrentTrace();
  // The document's current trace wins when it is of this kind; otherwise the id chosen before is
  // kept, because clear below would lose it.
  const QVariant chosen = current && current->IsBus() == Buses ? QVariant(current->Id) : Combo->currentData();
  Combo->clear();
  for (int i = 0; i < Doc.Traces.Count(); ++i) {
    const TWaveForm* t = Doc.Traces[i];
    if (t->IsBus() == Buses) Combo->addItem(Latin1(t->Data->Name), t->Id);
  }
  // When the remembered id is gone, the combo stays on the first item it was given, or on none
  // when there are no traces of this kind.
  const int at = Combo->findData(chosen);
  if (at >= 0) Combo->setCurrentIndex(at);
}

// A time field: empty for no bound.
bool ReadTime(const QLineEdit* Edit, int64_t& Time) {
  // Surrounding spaces are trimmed, so "  " counts as empty: Time becomes -1 and the call
  // succeeds, which means no bound.
  const std::string text = Edit->text().trimmed().toStdString();
  if (text.empty()) {
    Time = -1;
    return true;
  }
  // Text that StrToTime cannot read fails, and so does a parsed time below zero.
  return StrToTime(text, Time) && Time >= 0;
}

}  // namespace

TFindForm::TFindForm(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle("Find");
  KindCombo = new QComboBox(this);
  // Query casts the combo index straight to TFindKind, and the stack follows the same index, so
  // these items, the pages added below and that enum must keep one order.
  KindCombo->addItems({"Edge", "Pattern", "Bus value"});
  Pages = new QStackedWidget(this);

  auto* edge = new QWidget(Pages);
  auto* edgeForm = new QFormLayout(edge);
  SignalCombo = new QComboBox(edge);
  EdgeCombo = new QComboBox(edge);
  // The index is cast to TEdgeKind in Query, so these items follow that enum's order.
  EdgeCombo->addItems({"Rising", "Falling", "Any"});
  edgeForm->addRow("Signal", SignalCombo);
  edgeForm->addRow("Edge", EdgeCombo);
  Pages->addWidget(edge);

  auto* pattern = new QWidget(Pages);
  auto* patternLayout = new QVBoxLayout(pattern);
  // Column 0 holds the signal's name with its trace id as data; column 1 holds a combo of kStates
  // as a cell widget.
  PatternTable = new QTableWidget(0, 2, pattern);
  PatternTable->setHorizontalHeaderLabels({"Signal", "State"});
  PatternTable->horizontalHeader()->setStretchLastSection(true);
  PatternTable->verticalHeader()->hide();
  PatternTable->setMinimumHeight(DesignPx(120, PatternTable));
  patternLayout->addWidget(PatternTable);
  auto* lengths = new QFormLayout;
  MinEdit = new QLineEdit(pattern);
  MaxEdit = new QLineEdit(pattern);
  MinEdit->setPlaceholderText("e.g. 1us");
  lengths->addRow("Lasting at least", MinEdit);
  lengths->addRow("Lasting at most", MaxEdit);
  patternLayout->addLayout(lengths);
  Pages->addWidget(pattern);

  auto* bus = new QWidget(Pages);
  auto* busForm = new QFormLayout(bus);
  BusCombo = new QComboBox(bus);
  TextEdit = new QLineEdit(bus);
  TextEdit->setPlaceholderText("e.g. 50h or NAK");
  RegexCheck = new QCheckBox("Regular expression", bus);
  busForm->addRow("Bus", BusCombo);
  busForm->addRow("Value", TextEdit);
  busForm->addRow("", RegexCheck);
  Pages->addWidget(bus);

  ScopeCombo = new QComboBox(this);
  // Index 1 sets InSelection in Query.
  ScopeCombo->addItems({"Whole document", "Selection"});
  ResultLabel = new QLabel(this);
  auto* previous = new QPushButton("Find Previous", this);
  auto* next = new QPushButton("Find Next", this);
  auto* close = new QPushButton("Close", this);
  // Enter in the dialog presses Find Next.
  next->setDefault(true);

  auto* top = new QFormLayout;
  top->addRow("Find", KindCombo);
  auto* scope = new QFormLayout;
  scope->addRow("Within", ScopeCombo);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(previous);
  buttons->addWidget(next);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(Pages, 1);
  layout->addLayout(scope);
  layout->addWidget(ResultLabel);  // "Not found", or why the query cannot run
  layout->addLayout(buttons);

  connect(KindCombo, &QComboBox::currentIndexChanged, Pages, &QStackedWidget::setCurrentIndex);
  connect(previous, &QPushButton::clicked, this, [this] {
    if (OnFind) OnFind(false);
  });
  connect(next, &QPushButton::clicked, this, [this] {
    if (OnFind) OnFind(true);
  });
  // Close only hides the dialog, so its fields and position stay for the next ShowFind.
  connect(close, &QPushButton::clicked, this, &QDialog::hide);
}

void TFindForm::Fill(const TDocument& Doc) {
  FillTraces(SignalCombo, Doc, false);
  FillTraces(BusCombo, Doc, true);
  // The pattern table: one row per signal, each state kept by trace id.
  std::vector<std::pair<uint32_t, int>> states;
  // The states are read out before the table is emptied, because setRowCount(0) deletes the rows'
  // combos.
  for (int r = 0; r < PatternTable->rowCount(); ++r)
    if (auto* combo = qobject_cast<QComboBox*>(PatternTable->cellWidget(r, 1)))
      states.emplace_back(PatternTable->item(r, 0)->data(Qt::UserRole).toUInt(), combo->currentIndex());
  // Rows are rebuilt from scratch with one per non-bus trace, so traces removed from the document
  // drop out and new ones appear.
  PatternTable->setRowCount(0);
  for (int i = 0; i < Doc.Traces.Count(); ++i) {
    const TWaveForm* t = Doc.Traces[i];
    if (t->IsBus()) continue;
    const int row = PatternTable->rowCount();
    PatternTable->insertRow(row);
    auto* name = new QTableWidgetItem(Latin1(t->Data->Name));
    // Enabled only, so the name can be neither selected nor edited.
    name->setFlags(Qt::ItemIsEnabled);
    name->setData(Qt::UserRole, t->Id);
    PatternTable->setItem(row, 0, name);
    auto* combo = new QComboBox(PatternTable);
    for (const char* s : kStates) combo->addItem(s);
    for (const auto& [id, state] : states)
      if (id == t->Id) combo->setCurrentIndex(state);
    PatternTable->setCellWidget(row, 1, combo);
  }
  ResultLabel->clear();
}

std::string TFindForm::Query(TFindQuery& Out) const {
  // Reset first, so the fields that do not belong to the chosen kind keep their defaults.
  Out = {};
  Out.Kind = static_cast<TFindKind>(KindCombo->currentIndex());
  Out.InSelection = ScopeCombo->currentIndex() == 1;
  switch (Out.Kind) {
    case fkEdge:
      if (SignalCombo->currentIndex() < 0) return "Choose a signal";
      Out.TraceId = SignalCombo->currentData().toUInt();
      Out.Edge = static_cast<TEdgeKind>(EdgeCombo->currentIndex());
      break;
    case fkPattern:
      for (int r = 0; r < PatternTable->rowCount(); ++r) {
        const int state = qobject_cast<QComboBox*>(PatternTable->cellWidget(r, 1))->currentIndex();
        if (state <= 0) continue;  // "-": not part of the pattern
        // The combo index picks the match: "Rising", index 4, gives lmRising.
        Out.Pattern.emplace_back(PatternTable->item(r, 0)->data(Qt::UserRole).toUInt(), kMatches[state]);
      }
      // An empty field is a missing bound and passes; the message quotes the field as typed.
      if (!ReadTime(MinEdit, Out.MinLength)) return "'" + MinEdit->text().toStdString() + "' is not a valid time";
      if (!ReadTime(MaxEdit, Out.MaxLength)) return "'" + MaxEdit->text().toStdString() + "' is not a valid time";
      break;
    case fkBus:
      if (BusCombo->currentIndex() < 0) return "Choose a bus";
      Out.TraceId = BusCombo->currentData().toUInt();
      // Out is filled before the empty check, so a returned message can leave Out partly set;
      // callers search only when the answer is "".
      Out.Text = TextEdit->text().toStdString();
      Out.IsRegex = RegexCheck->isChecked();
      if (Out.Text.empty()) return "Type the value to find";
      break;
  }
  // An empty answer means the query is complete.
  return {};
}

// An empty message clears the label.
void TFindForm::ShowResult(const std::string& Message) { ResultLabel->setText(Latin1(Message)); }
