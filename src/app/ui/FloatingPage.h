#pragma once
// A page undocked from the main window's tabs. It lives in a window of its
// own, with its local status bar, while its tab holds a placeholder: the tab
// keeps its place, its name and its Close button, and choosing it (or
// activating the window) makes the page the one the commands act on.

#include <QWidget>
#include <functional>

class TAnlForm;
class TFloatingPageWindow;

class TPagePlaceholder : public QWidget {
public:
  // Moves Page into a new window owned by MainWindow and shows it.
  TPagePlaceholder(TAnlForm* Page, QWidget* MainWindow);
  // The window goes, and the page with it, unless it was taken back first.
  ~TPagePlaceholder() override;
  // Takes the page out of its window for docking; the window goes.
  TAnlForm* TakePage();

  TAnlForm* const Page;
  TFloatingPageWindow* Window = nullptr;
  std::function<void()> OnDock;       // the placeholder's button, or the window closed
  std::function<void()> OnActivated;  // the page's window got the focus
};

class TFloatingPageWindow : public QWidget {
public:
  TFloatingPageWindow(TAnlForm* Page, QWidget* MainWindow);
  std::function<void()> OnActivated;
  std::function<void()> OnClose;

protected:
  void changeEvent(QEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
};
