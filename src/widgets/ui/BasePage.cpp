/*
 * Owns the page's document and forwards the file name and modified flag to it. The destructor
 * removes the child widgets and the subscriptions before the document goes. QuerySave asks Yes, No
 * or Cancel before a modified page closes.
 */
#include "widgets/ui/BasePage.h"

#include "app/Document.h"
#include "widgets/ui/MessageBoxes.h"

TBasePage::TBasePage(QWidget* Parent)
    : QWidget(Parent), OwnedDoc(std::make_unique<TDocument>()), Doc(*OwnedDoc) {}

TBasePage::~TBasePage() {
  // The page's widgets are views over the document: they go first.
  qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
  // The subscriptions end here, while the document still exists.
  Subscriptions.clear();
}

void TBasePage::Listen(TDocumentListener Listener) { Subscriptions.push_back(Doc.Subscribe(std::move(Listener))); }

const std::string& TBasePage::FileName() const { return Doc.FileName; }
void TBasePage::SetFileName(const std::string& Name) { Doc.SetFileName(Name); }
bool TBasePage::Modified() const { return Doc.Modified; }
void TBasePage::SetModified(bool Flag) { Doc.SetModified(Flag); }
bool TBasePage::IsNew() const { return Doc.IsNew; }

// A base page has nothing to write and reports success.
bool TBasePage::SaveToFile(const std::string&, std::string&) { return true; }

bool TBasePage::QuerySave() {
  if (!Modified()) return true;
  const QString text = "Save changes to " + QString::fromLatin1(FileName().c_str()) + "?";
  switch (ShowMessageBox(this, "Warning", text, QMessageBox::Warning,
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
      // A save that fails or is cancelled keeps the page, so nothing is lost.
      return OnSave ? OnSave(this) : true;
    case QMessageBox::No:
      return true;
    // Cancel, or any other answer, keeps the page open.
    default:
      return false;
  }
}
