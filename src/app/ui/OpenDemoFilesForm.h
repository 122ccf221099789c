#pragma once
// "Open Demo Files": the window shown on top at start-up with one link per
// sample document in the "help" folder beside the program. It is not modal,
// so the user can open a sample, look at it and open the next one.

#include <QDialog>
#include <QLabel>
#include <QString>
#include <array>
#include <functional>

class QPushButton;

// A link-style label: blue, underlined, hand cursor, red while the mouse is
// over it; a left click runs OnClick.
class TDemoLinkLabel : public QLabel {
  Q_OBJECT
public:
  explicit TDemoLinkLabel(const QString& Text, QWidget* Parent = nullptr);

  std::function<void()> OnClick;

protected:
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

private:
  void SetHot(bool Hot);
};

class TOpenDemoFilesForm : public QDialog {
  Q_OBJECT
public:
  explicit TOpenDemoFilesForm(QWidget* Parent = nullptr);

  struct TSample {
    const char* Caption;
    const char* File;
  };
  static constexpr int SampleCount = 5;
  static const std::array<TSample, SampleCount> Samples;

  // The folder of the sample documents: "help" beside the program.
  QString HelpFolder;
  // Opens a document, normally the main window's OpenFile.
  std::function<void(const QString& Path)> OpenFile;
  // Runs after the window closed, whichever way; the main window takes the focus.
  std::function<void()> OnClosed;

  std::array<TDemoLinkLabel*, SampleCount> FileLinks{};  // in the order of Samples
  QLabel* HintLabel = nullptr;
  QPushButton* CloseBtn = nullptr;

  // Opens sample Index through OpenFile and takes the focus back, so the
  // window stays in front for the next choice.
  void OpenSample(int Index);
};
