#pragma once
// Two lists side by side, the available traces and the chosen ones, with the
// buttons that move entries between them and order the chosen list. Used by
// the value-at dialog, the arrange-columns dialog and the parallel bus frame.
// Each entry carries a trace id; names are Latin-1.

#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

class QListWidget;
class QListWidgetItem;
class QPushButton;

class TListPair : public QWidget {
  Q_OBJECT
public:
  explicit TListPair(QWidget* Parent = nullptr);

  QListWidget* WaveFormListBox = nullptr;     // available
  QListWidget* SelWaveFormListBox = nullptr;  // chosen, in order
  QPushButton* AddBtn = nullptr;              // ">>"
  QPushButton* RemoveBtn = nullptr;           // "<<"
  QPushButton* UpBtn = nullptr;
  QPushButton* DownBtn = nullptr;
  QPushButton* ReverseOrderButton = nullptr;  // "Order"

  // The value-at dialog answers a double click in the chosen list by
  // disabling ">>"; the parallel frame and the arrange dialog disable "<<",
  // as the "<<" button itself does.
  bool BackDoubleClickDisablesAdd = true;

  // Empties both lists; the buttons keep their enabled state.
  void Clear();
  void AddAvailable(const std::string& Name, uint32_t Id);
  // Moves the entry of Id to the end of the chosen list; false when it is not available.
  bool Choose(uint32_t Id);
  std::vector<uint32_t> Available() const;
  std::vector<uint32_t> Chosen() const;

  void AddBtnClick();
  void RemoveBtnClick();
  void UpBtnClick();
  void DownBtnClick();
  void ReverseOrderButtonClick();

private:
  // Moves entry Row of From to the end of To; nothing stays chosen in either.
  void MoveEntry(QListWidget* From, int Row, QListWidget* To);
  void Exchange(int A, int B);
  void SelDoubleClick(QListWidgetItem* Item);

  bool Moving = false;  // our own changes of the current entry are no user choice
};

// The row of List's chosen entry, -1 when none.
// Swaps the texts and data of two entries of List.
void ExchangeListItems(QListWidget* List, int A, int B);

int ChosenRow(const QListWidget* List);
