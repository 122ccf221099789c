#include "app/ui/FloatingPage.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/ui/AnlForm.h"

TFloatingPageWindow::TFloatingPageWindow(TAnlForm* Page, QWidget* MainWindow) : QWidget(MainWindow, Qt::Window) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const QSize size = Page->size();
  layout->addWidget(Page);
  Page->show();  // the tabs hid it when they let it go
  Page->LocalStatusBar->show();
  resize(size.expandedTo(QSize(400, 300)));
  // The main window's shortcuts work here too.
  addActions(MainWindow->actions());
}

void TFloatingPageWindow::changeEvent(QEvent* Event) {
  QWidget::changeEvent(Event);
  if (Event->type() == QEvent::ActivationChange && isActiveWindow() && OnActivated) OnActivated();
}

void TFloatingPageWindow::closeEvent(QCloseEvent* Event) {
  // Closing the window gives the page back to the tabs; the document stays open.
  Event->ignore();
  if (OnClose) OnClose();
}

TPagePlaceholder::TPagePlaceholder(TAnlForm* APage, QWidget* MainWindow) : Page(APage) {
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel("This page is in a window of its own.", this);
  auto* dock = new QPushButton("Dock", this);
  layout->addStretch();
  layout->addWidget(text, 0, Qt::AlignHCenter);
  layout->addWidget(dock, 0, Qt::AlignHCenter);
  layout->addStretch();
  connect(dock, &QPushButton::clicked, this, [this] {
    if (OnDock) OnDock();
  });
  Window = new TFloatingPageWindow(Page, MainWindow);
  Window->setWindowTitle(Page->windowTitle());
  Window->OnActivated = [this] {
    if (OnActivated) OnActivated();
  };
  Window->OnClose = [this] {
    if (OnDock) OnDock();
  };
  Window->show();
}

TPagePlaceholder::~TPagePlaceholder() { delete Window; }

TAnlForm* TPagePlaceholder::TakePage() {
  Page->LocalStatusBar->hide();
  Page->setParent(nullptr);
  // The window may be the one asking (its close): it goes once that is over.
  Window->hide();
  Window->deleteLater();
  Window = nullptr;
  return Page;
}
