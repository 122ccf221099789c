#pragma once
// The page's measurement list, shown in the main window's "Measurements"
// panel: one line per measurement of the document, in list style (the
// caption "name = value") or detail style (columns "Measurement" and
// "Value"). It changes the document only through its operations and follows
// whatever changes the measurements' texts.

#include <QTreeWidget>
#include <functional>

#include "app/DocumentEvents.h"

class TDocument;
struct TMeasurementDialogs;

class TMeasurementListView : public QTreeWidget {
  Q_OBJECT
public:
  TMeasurementListView(TDocument& ADoc, TMeasurementDialogs& ADialogs, QWidget* Parent = nullptr);

  TDocument& Doc;
  TMeasurementDialogs& Dialogs;
  // A right click: the page shows its measurement menu at Global.
  std::function<void(const QPoint& Global)> OnPopup;

  void SetReportStyle(bool Report);
  void NewTimeInterval();
  void NewValueAt();
  // Edits the focused measurement with the dialog of its kind (also a double click).
  void EditFocusedMeasurement();
  // Shows the items' texts as they are; nothing is computed again.
  void Refresh();

protected:
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;

private:
  // The lines, the style, the selection and the focus from the document.
  void Fill();
  void SelectionToDocument();

  TSubscription Listening;
  bool Filling = false;  // our own selection changes are not the user's
};
