#pragma once
// A list box / combo box stand-in for the core's control interface.

#include <string>
#include <vector>

#include "model/ItemsControl.h"

class TFakeItems : public TItemsControl {
public:
  struct Item {
    std::string Text;
    TWaveForm* Object;
    bool Checked;
  };
  std::vector<Item> Items;
  int Selected = -1;
  std::string Text = "?";

  void Clear() override { Items.clear(); }
  void AddItem(const std::string& T, TWaveForm* O, bool C) override { Items.push_back({T, O, C}); }
  int Count() const override { return static_cast<int>(Items.size()); }
  TWaveForm* ItemObject(int I) const override { return Items[I].Object; }
  int ItemIndex() const override { return Selected; }
  void SetText(const std::string& T) override { Text = T; }
};
