#pragma once
// A list box, check list or combo box whose items carry traces. The Qt dialogs
// implement it; tests use a plain fake.

#include <string>

class TWaveForm;

class TItemsControl {
public:
  virtual ~TItemsControl() = default;
  virtual void Clear() = 0;
  virtual void AddItem(const std::string& Text, TWaveForm* Object, bool Checked = false) = 0;
  virtual int Count() const = 0;
  virtual TWaveForm* ItemObject(int Index) const = 0;
  virtual int ItemIndex() const = 0;  // -1 without a selection
  virtual void SetText(const std::string& Text) = 0;
};
