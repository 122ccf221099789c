#pragma once
// The properties of one signal: its name, colour and input channel. Made once
// and reused; the page presets it from the signal, shows it with RunDialog and
// hands the answer to the document.

#include <QDialog>
#include <string>

#include "base/Color.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class TColorCombo;
class TWaveForm;

class TSignalPropForm : public QDialog {
  Q_OBJECT
public:
  explicit TSignalPropForm(QWidget* Parent = nullptr);

  QLineEdit* NameEdit = nullptr;
  TColorCombo* ColorComboBox = nullptr;
  QComboBox* ChannelComboBox = nullptr;  // entry i is input channel i; the last one is "Not Connected"
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  // Shows the signal's name, colour and channel; a channel outside 0..15
  // shows as "Not Connected".
  void Preset(const TWaveForm& Signal);

  std::string Name() const;  // Latin-1, as names are stored
  TColor Color() const;
  int Channel() const;  // 0..15, or 16 for "Not Connected"
};
