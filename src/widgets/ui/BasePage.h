#pragma once
// Base of every document page of the main window: it owns the page's
// document, whose file name and modified flag it shows, and asks whether to
// save it before it closes.

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/DocumentEvents.h"

class TDocument;

class TBasePage : public QWidget {
  Q_OBJECT
public:
  explicit TBasePage(QWidget* Parent = nullptr);
  ~TBasePage() override;

private:
  std::unique_ptr<TDocument> OwnedDoc;

public:
  TDocument& Doc;

  // Listens to the document for as long as the page lives (the listeners go
  // before the document does).
  void Listen(TDocumentListener Listener);

  // How "Yes" of the save question saves: the main window's Save command.
  std::function<bool(TBasePage*)> OnSave;

  const std::string& FileName() const;
  void SetFileName(const std::string& Name);
  bool Modified() const;
  void SetModified(bool Flag);
  bool IsNew() const;

  // The page has become the current tab; returns the page.
  virtual TBasePage* ActivatePage() { return this; }
  // Writes the document to Name (its own file when empty); Error receives the reason of a failure.
  virtual bool SaveToFile(const std::string& Name, std::string& Error);
  // True when the page may close: unmodified, or saved or not as the user answers.
  bool QuerySave();

private:
  std::vector<TSubscription> Subscriptions;
};
