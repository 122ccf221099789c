// The main window: its shell, pages as tabs, opening, saving and closing
// documents, and the status bar.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QTextEdit>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QComboBox>
#include <QTest>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QSettings>
#include <QToolBar>
#include <QListWidget>
#include <QTreeWidget>

#include "ZipArchive.h"
#include "app/ui/CustomizeForm.h"
#include "app/ui/FindForm.h"
#include "widgets/ui/DesignScale.h"
#include "widgets/ui/DialogRunner.h"
#include "app/ui/ImportForm.h"
#include "app/ui/MainForm.h"
#include "widgets/ui/QtClipboard.h"
#include "file/DocumentFile.h"
#include "file/VcdFile.h"
#include "ui/UiTest.h"
#include "view/ui/Analyser.h"
#include "view/TimeText.h"
#include "app/ui/AnlForm.h"
#include "measure/ui/MeasurementListView.h"
#include "statelist/ui/StateListView.h"
#include "widgets/ui/ColorCombo.h"
#include "view/ui/CursorDialogs.h"
#include "view/ui/NamesGrid.h"

namespace {

// Appends Rest straight after the program title with no separator, so callers pass the dash
// themselves, as in Title("- Untitled3") for the third new page.
QString Title(const char* Rest = "") { return QString(TMainForm::Title) + Rest; }

// Each test gets a shown main window, a recorder for the message boxes it raises, and a temporary
// folder for its files. Boxes is declared before Form, so it is constructed first and destroyed
// after the form.
struct TFormFixture {
  TBoxRecorder Boxes;
  TMainForm Form;
  QTemporaryDir Dir;
  QStringList SaveNames;  // answers of the save dialog, in order

  TFormFixture() {
    // Each save-dialog request takes the next queued name. Once the queue is empty it returns an
    // empty string, which the form treats as a cancelled dialog: Yes on an unsaved new page then
    // keeps the page open.
    Form.AskSaveFileName = [this](const QString&) { return SaveNames.isEmpty() ? QString() : SaveNames.takeFirst(); };
    Form.resize(1000, 700);
    // Showing the window and handling pending events first gives the status panels and toolbars
    // their real size and visibility before any test measures them.
    Form.show();
    QApplication::processEvents();
  }
  // Files made here live in the fixture's temporary folder and go away with it.
  QString Path(const QString& Name) const { return Dir.filePath(Name); }
  // Tab captions are the page names the form derives, such as "Untitled1" or a saved file's base
  // name.
  QString TabText(int I) const { return Form.PageControl->tabText(I); }
};

}  // namespace

TEST(MainForm, ShellFromOneActionList) {
  TFormFixture f;
  EXPECT_EQ(f.Form.windowTitle(), Title());
  QStringList menus;
  for (QAction* a : f.Form.menuBar()->actions()) menus << a->text();
  EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&View", "Analyzer", "Signal/Bus", "Waveform", "State List",
                                "Measurement", "Tools", "Help"}));
  QStringList bars;
  // Every non-separator button on every toolbar must be one of the form's own action objects. Bars
  // and menus therefore share the same commands and the same enabled state, and no bar keeps a
  // private copy.
  for (QToolBar* b : f.Form.findChildren<QToolBar*>()) {
    bars << b->windowTitle();
    for (QAction* a : b->actions()) {
      if (a->isSeparator()) continue;
      EXPECT_NE(std::find(f.Form.Actions.begin(), f.Form.Actions.end(), a), f.Form.Actions.end())
          << a->text().toStdString();
    }
  }
  EXPECT_EQ(bars, (QStringList{"File", "Edit", "View", "Analyzer mode"}));
  EXPECT_TRUE(f.Form.PageControl->tabsClosable());
  int panels = 0;
  // A null, unparented or hidden label adds zero to the sum. Only labels that really sit in the
  // bar and show are counted.
  for (QLabel* l : f.Form.StatusPanels) panels += l && l->parentWidget() && l->isVisible();
  EXPECT_EQ(panels, 5);
  // The design widths, grown with the font.
  EXPECT_EQ(f.Form.StatusPanels[0]->width(), DesignPx(100, f.Form.StatusPanels[0]));
  EXPECT_EQ(f.Form.StatusPanels[3]->width(), DesignPx(55, f.Form.StatusPanels[3]));
  // Without a page the page commands are off.
  EXPECT_FALSE(f.Form.SaveAction->isEnabled());
  EXPECT_FALSE(f.Form.ZoomInAction->isEnabled());
  // These commands need a current page, history or clipboard content, so all three start disabled
  // on an empty window.
  for (QAction* a : {f.Form.UndoAction, f.Form.BackAction, f.Form.PasteAction})
    EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  EXPECT_TRUE(f.Form.NewAction->isEnabled());
  EXPECT_TRUE(f.Form.RunAnalyzerAction->isEnabled()) << "a capture makes its own page";
}

// Each menu as text: entries by name, "-" a separator, "Sub>[...]" a submenu.
QString MenuText(const QMenu& Menu) {
  QStringList items;
  for (QAction* a : Menu.actions()) {
    // Recent Files is rendered as an empty submenu because its entries come from the stored
    // recent-file list, which differs between runs. Other submenus recurse, giving entries such as
    // "Measurement View>[List|Detail]".
    if (a->isSeparator()) items << "-";
    else if (a->menu()) items << a->text() + ">[" + (a->text() == "Recent Files" ? "" : MenuText(*a->menu())) + "]";
    else items << a->text();
  }
  // Entries join with "|", so a menu reads "Undo|Redo|-|Cut|..." with "-" marking a separator.
  return items.join("|");
}

TEST(MainForm, MenusFromTheCommandTable) {
  TFormFixture f;
  QStringList menus;
  // Each top-level action carries a menu. The list keeps menu-bar order, so the expected strings
  // also check that the menus are in order.
  for (QAction* a : f.Form.menuBar()->actions()) menus << MenuText(*a->menu());
  EXPECT_EQ(menus, (QStringList{
                       "New|-|Open|Recent Files>[]|Save|Save As|-|Import...|Export...|-|Close|Close All|-|Exit",
                       "Undo|Redo|-|Cut|Copy|Paste|Delete|-|Find...|Find Next|Find Previous",
                       "Zoom In|Zoom Out|Zoom Selection|Fit in Wndow|-|Back|Forward|-|Refresh|-|Signal/Bus Visibility",
                       "Run Analyzer",
                       "Add Signal|Insert Signal|Add Bus|Delete Signal/Bus|Invert Signal|-|Add To State List|"
                       "Remove From State List|-|Properties",
                       "Go To Begining|GoTo End|Go To Time|Go To Cursor>[]|-|Synchronized|-|Select Mode|Edit Mode",
                       "Arrange Columns|Synchronized|-|Copy|Save",
                       "New Time Interval Measurement|New Value At Measurement|Delete|-|Measurement View>[List|Detail]|"
                       "Refresh|-|Properties",
                       "Customize",
                       "Contents|KORVANTE Home Page|KORVANTE News|Check for Updates|About",
                   }));
  // Every command the page state rules has its action; the shortcuts stay.
  EXPECT_EQ(f.Form.SaveAction->shortcut(), QKeySequence("Ctrl+S"));
  EXPECT_EQ(f.Form.DeleteAction->shortcut(), QKeySequence(Qt::Key_Delete));
  EXPECT_EQ(f.Form.RefreshAction->shortcut(), QKeySequence(Qt::Key_F5));
  EXPECT_EQ(f.Form.ZoomInAction->toolTip(), "Zoon in");
  EXPECT_EQ(f.Form.NewTimeIntervalAction->iconText(), "New Time Interval");
  // Both checkable commands start ticked: the waveform view starts synchronised and in select
  // mode.
  EXPECT_TRUE(f.Form.SyncToWFViewAction->isChecked());
  EXPECT_TRUE(f.Form.SelectModeAction->isChecked());
  // The command's group is kept as a dynamic property on the action rather than as a member of the
  // form.
  EXPECT_EQ(f.Form.SignalBusVisibleAction->property("category").toString(), "Signal/Bus");
}

TEST(MainForm, NewPagesAreNumberedAndClosingSelectsTheNeighbour) {
  TFormFixture f;
  // Pages are numbered from 1, and the page made last becomes current, so the title shows
  // Untitled3 and the page commands switch on.
  for (int i = 0; i < 3; ++i) f.Form.NewPage();
  EXPECT_EQ(f.TabText(0), "Untitled1");
  EXPECT_EQ(f.TabText(2), "Untitled3");
  EXPECT_EQ(f.Form.windowTitle(), Title("- Untitled3"));
  EXPECT_TRUE(f.Form.ZoomInAction->isEnabled());
  ASSERT_NE(f.Form.CurrentPage, nullptr);
  EXPECT_EQ(f.Form.CurrentPage->Doc.Traces.Count(), 1) << "a new document holds one signal";
  EXPECT_FALSE(f.Form.CurrentPage->Modified());

  // Closing the middle tab (Untitled2) selects its right neighbour, Untitled3. Closing Untitled3,
  // which is then last, selects Untitled1 to its left. A third close leaves no page and disables
  // the page commands.
  f.Form.PageControl->setCurrentIndex(1);
  f.Form.ClosePage();
  EXPECT_EQ(f.Form.PageControl->count(), 2);
  EXPECT_EQ(f.TabText(f.Form.PageControl->currentIndex()), "Untitled3");
  f.Form.ClosePage();
  EXPECT_EQ(f.TabText(f.Form.PageControl->currentIndex()), "Untitled1");
  f.Form.ClosePage();
  EXPECT_EQ(f.Form.PageControl->count(), 0);
  EXPECT_EQ(f.Form.CurrentPage, nullptr);
  EXPECT_EQ(f.Form.windowTitle(), Title());
  EXPECT_FALSE(f.Form.ZoomInAction->isEnabled());
  // The page counter is not reset when the tabs run out, so the next page is Untitled4 although no
  // page is open.
  f.Form.NewPage();
  EXPECT_EQ(f.TabText(0), "Untitled4") << "numbers are not reused";
  // None of the closed pages was modified, so none of them prompted.
  EXPECT_TRUE(f.Boxes.Boxes.empty());
}

TEST(MainForm, ModifiedPagesAskBeforeClosing) {
  TFormFixture f;
  f.Form.NewPage();
  // Adding a signal marks the page modified, and the title appends "[Modified]".
  f.Form.CurrentPage->AddSignal();
  EXPECT_EQ(f.Form.windowTitle(), Title("- Untitled1 [Modified]"));

  // Cancel at the save prompt aborts the close and leaves the page in place.
  f.Boxes.Answer = QMessageBox::Cancel;
  f.Form.ClosePage();
  ASSERT_EQ(f.Boxes.Boxes.size(), 1u);
  EXPECT_EQ(f.Boxes.Boxes[0].Caption, "Warning");
  EXPECT_EQ(f.Boxes.Boxes[0].Text, "Save changes to Untitled1?");
  EXPECT_EQ(f.Form.PageControl->count(), 1);

  // Yes on a new document asks for a name; cancelling that keeps the page.
  f.Boxes.Answer = QMessageBox::Yes;
  // SaveNames is empty here, so the name dialog answers empty, the save is abandoned and the close
  // with it.
  f.Form.ClosePage();
  EXPECT_EQ(f.Form.PageControl->count(), 1);

  f.Boxes.Answer = QMessageBox::No;
  f.Form.ClosePage();
  EXPECT_EQ(f.Form.PageControl->count(), 0);

  // Close All asks about each modified page and stops at a Cancel.
  f.Form.NewPage();
  f.Form.NewPage();
  f.Form.CurrentPage->AddSignal();
  const size_t asked = f.Boxes.Boxes.size();
  f.Boxes.Answer = QMessageBox::Cancel;
  f.Form.CloseAll();
  EXPECT_EQ(f.Form.PageControl->count(), 2) << "nothing is lost";
  EXPECT_EQ(f.Boxes.Boxes.size(), asked + 1);
  f.Boxes.Answer = QMessageBox::No;
  f.Form.CloseAll();
  EXPECT_EQ(f.Form.PageControl->count(), 0);
  EXPECT_EQ(f.Boxes.Boxes.size(), asked + 2) << "only the modified page was asked about";
}

// OpenFile returns true for both a missing file and a file of unknown type: each error becomes one
// Critical "Open Error" box of path, "\n\r" and reason, and no page is added.
TEST(MainForm, OpenReportsMissingAndUnknownFilesAndGoesOn) {
  TFormFixture f;
  QFile other(f.Path("notes.txt"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write("x");
  other.close();
  const QString missing = f.Path("gone.olm");
  EXPECT_TRUE(f.Form.OpenFile(missing));
  EXPECT_TRUE(f.Form.OpenFile(other.fileName()));
  ASSERT_EQ(f.Boxes.Boxes.size(), 2u);
  EXPECT_EQ(f.Boxes.Boxes[0].Caption, "Open Error");
  EXPECT_EQ(f.Boxes.Boxes[0].Text, missing + "\n\rFile not found.");
  EXPECT_EQ(f.Boxes.Boxes[0].Icon, QMessageBox::Critical);
  EXPECT_EQ(f.Boxes.Boxes[1].Text, other.fileName() + "\n\rUnsuported file type");
  EXPECT_EQ(f.Form.PageControl->count(), 0);
}

TEST(MainForm, DamagedDocumentShowsTheReadersMessage) {
  TFormFixture f;
  struct Case {
    QByteArray Bytes;
    const char* Message;
  } cases[] = {
      {QByteArray("\x61\x19", 2), "OLM File Invalid Header Size"},
      {QByteArray("\x62\x19\0\0\0\x20\0\0", 8), "Invalid OLM File"},
      {QByteArray("\x61\x19\0\0\0\x30\0\0", 8), "Unsupported OLM File Version"},
  };
  // Each case writes a short header that the document reader rejects with its own message.
  // OpenFile returns false, shows exactly that text as a Critical box, and leaves the file out of
  // the recent list.
  for (const auto& c : cases) {
    // Cleared each round, so the count of one below only covers the current case.
    f.Boxes.Boxes.clear();
    QFile file(f.Path("damaged.OLM"));  // capitals take the document path too
    // Truncate makes each case's bytes replace the previous case's longer file instead of
    // overlaying it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(c.Bytes);
    file.close();
    EXPECT_FALSE(f.Form.OpenFile(file.fileName()));
    ASSERT_EQ(f.Boxes.Boxes.size(), 1u) << c.Message;
    EXPECT_EQ(f.Boxes.Boxes[0].Text.toStdString(), c.Message);
    EXPECT_EQ(f.Boxes.Boxes[0].Icon, QMessageBox::Critical);
    EXPECT_TRUE(f.Form.RecentFiles.isEmpty());
  }
  // Three rejected files leave the main window up.
  EXPECT_TRUE(f.Form.isVisible());
}

TEST(MainForm, SavedDocumentOpensAgainAsItWas) {
  TFormFixture f;
  f.Form.NewPage();
  TAnlForm* page = f.Form.CurrentPage;
  page->AddSignal();
  // A signal is stored as the end times of its runs. Trace 0 ends at 20,000 and trace 1 at 30,000,
  // so the reopened document's full view spans 30,000 from 0.
  page->Doc.Traces[0]->Data->RunEnds = {5'000, 9'000, 20'000};
  page->Doc.Traces[1]->Data->RunEnds = {7'000, 30'000};
  const QString name = f.Path("capture.olm");
  f.SaveNames << name;
  // A new document takes its name from the save dialog. Afterwards the tab shows the base name
  // "capture", the title shows the full path, and the page is no longer modified.
  ASSERT_TRUE(f.Form.Save(page));  // a new document is saved under a new name
  EXPECT_EQ(f.TabText(0), "capture");
  EXPECT_FALSE(page->Modified());
  EXPECT_EQ(f.Form.windowTitle(), Title("- ") + name);

  // Opening the file again makes a second page rather than switching to the first one, and the
  // name goes to the front of the recent list.
  EXPECT_TRUE(f.Form.OpenFile(name));
  ASSERT_EQ(f.Form.PageControl->count(), 2);
  TAnlForm* again = f.Form.CurrentPage;
  ASSERT_NE(again, page);
  EXPECT_EQ(f.TabText(1), "capture");
  EXPECT_FALSE(again->Modified());
  ASSERT_EQ(again->Doc.Traces.Count(), 2);
  EXPECT_EQ(again->Doc.Traces[1]->Data->RunEnds, (std::vector<int64_t>{7'000, 30'000}));
  EXPECT_EQ(again->Doc.TimeBase.ViewStart, 0);
  EXPECT_EQ(again->Doc.TimeBase.ViewSpan, 30'000) << "the whole capture in view";
  EXPECT_EQ(again->NamesGrid->rowCount(), 2);
  EXPECT_EQ(f.Form.RecentFiles.front(), name);
  EXPECT_TRUE(f.Boxes.Boxes.empty());
}

TEST(MainForm, RecentFilesKeepFiveNewestFirst) {
  TFormFixture f;
  // Six names go into a list kept at five, so f1 drops out. Adding f4 again moves it to the front
  // instead of storing a duplicate: f4, f6, f5, f3, f2.
  for (int i = 1; i <= 6; ++i) f.Form.AddRecentFile(QString("f%1.olm").arg(i));
  f.Form.AddRecentFile("f4.olm");
  EXPECT_EQ(f.Form.RecentFiles, (QStringList{"f4.olm", "f6.olm", "f5.olm", "f3.olm", "f2.olm"}));
}

TEST(MainForm, StatusBarShowsMouseTimesAndKeyboardMode) {
  TFormFixture f;
  f.Form.NewPage();
  TAnalyser* view = f.Form.CurrentPage->View;
  EXPECT_EQ(f.Form.StatusPanels[3]->text(), "Insert");
  // Insert toggles the view's keyboard mode, and panel 3 shows "Insert" or "Overwrite".
  QTest::keyClick(view, Qt::Key_Insert);
  EXPECT_EQ(f.Form.StatusPanels[3]->text(), "Overwrite");

  // A new page takes the program-wide keyboard and editor modes.
  f.Form.EditModeAction->trigger();
  f.Form.NewPage();
  EXPECT_EQ(f.Form.CurrentPage->View->KeyboardMode, emOver);
  EXPECT_EQ(f.Form.CurrentPage->View->Mode, amEdit);
  EXPECT_EQ(f.Form.StatusPanels[3]->text(), "Overwrite");

  view = f.Form.CurrentPage->View;
  view->Focused = true;  // the offscreen window is never active
  // The mouse moves to a quarter of the width. Panel 0 must show the time under it, formatted by
  // Norm, while panels 1 and 2 keep their initial texts.
  const int x = view->ClientWidth() / 4;
  QTest::mouseMove(view->viewport(), QPoint(x, 10));
  const int64_t t = view->Doc.TimeBase.XToTime(x);
  EXPECT_EQ(f.Form.StatusPanels[0]->text().toStdString(), Norm(t));
  EXPECT_EQ(f.Form.StatusPanels[1]->text(), "");
  EXPECT_EQ(f.Form.StatusPanels[2]->text(), "0ps");
}

TEST(MainForm, BackAndForwardFollowTheViewHistory) {
  TFormFixture f;
  f.Form.NewPage();
  EXPECT_FALSE(f.Form.BackAction->isEnabled());
  // Zooming records the previous view, so Back becomes possible. Going back restores the initial
  // span of 1,000,000 and enables Forward instead.
  f.Form.ZoomInAction->trigger();
  EXPECT_TRUE(f.Form.BackAction->isEnabled());
  EXPECT_FALSE(f.Form.ForwardAction->isEnabled());
  f.Form.BackAction->trigger();
  EXPECT_FALSE(f.Form.BackAction->isEnabled());
  EXPECT_TRUE(f.Form.ForwardAction->isEnabled());
  EXPECT_EQ(f.Form.CurrentPage->Doc.TimeBase.ViewSpan, 1'000'000);
}

TEST(MainForm, SignalCommandsActOnTheCurrentRow) {
  TFormFixture f;
  f.Form.NewPage();
  TAnlForm* page = f.Form.CurrentPage;
  TWaveFormList& traces = page->Doc.Traces;
  // After Add there are two traces. With row 1 current, Insert puts the third signal at index 1
  // and pushes the old second trace down to index 2.
  f.Form.AddSignalAction->trigger();
  page->NamesGrid->setCurrentCell(1, 0);
  f.Form.InsertSignalAction->trigger();
  ASSERT_EQ(traces.Count(), 3);
  EXPECT_EQ(page->NamesGrid->rowCount(), 3);
  EXPECT_EQ(traces[1]->Data->Name, "Signal3") << "inserted at the current row";
  const TTraceLayout& layout = page->Doc.Layout;
  // Rows stack without gaps: the top of row 2 is the top of row 1 plus the height of the trace at
  // index 1.
  EXPECT_EQ(layout.Row(2).Top, layout.Row(1).Top + traces[1]->Height);

  page->NamesGrid->setCurrentCell(0, 0);
  traces[0]->Data->RunEnds = {10, 20};
  f.Form.InvertSignalAction->trigger();
  EXPECT_EQ(traces[0]->Data->RunEnds.front(), 0) << "a low start becomes an empty first run";
  // Visibility applies to the current row, here row 0.
  f.Form.SignalBusVisibleAction->trigger();
  EXPECT_FALSE(traces[0]->Visible);

  // Delete asks first, and No keeps all three traces.
  f.Boxes.Answer = QMessageBox::No;
  f.Form.DeleteSignalAction->trigger();
  EXPECT_EQ(traces.Count(), 3);
  ASSERT_EQ(f.Boxes.Boxes.size(), 1u);
  EXPECT_EQ(f.Boxes.Boxes[0].Caption, "Warning");
  EXPECT_EQ(f.Boxes.Boxes[0].Text, "Delete Signal/Bus?");
  f.Boxes.Answer = QMessageBox::Yes;
  // Row 0 is made current before each delete, so three deletes empty the document. With no trace
  // left, Delete Signal/Bus switches off.
  for (int i = 0; i < 3; ++i) {
    page->NamesGrid->setCurrentCell(0, 0);
    f.Form.DeleteSignalAction->trigger();
  }
  EXPECT_EQ(traces.Count(), 0);
  EXPECT_EQ(page->NamesGrid->rowCount(), 0);
  EXPECT_FALSE(f.Form.DeleteSignalAction->isEnabled());
}

TEST(MainForm, AnOpenedDocumentIsNotModified) {
  TFormFixture f;
  // Writes the sample documents into the test folder. The loop then opens two of them, each with
  // buses, cursors, comments, measurements and state-list columns.
  ASSERT_EQ(WriteSampleDocuments(f.Dir.path().toStdString()), "");
  // A document with buses, cursors, comments, measurements and state-list columns.
  for (const char* name : {"i2c_sample.olm", "async_serial_sample.olm"}) {
    ASSERT_TRUE(f.Form.OpenFile(f.Path(name)));
    QApplication::processEvents();  // the first paint decodes the buses
    EXPECT_FALSE(f.Form.CurrentPage->Modified()) << name;
    EXPECT_FALSE(f.Form.windowTitle().contains("[Modified]")) << name;
  }
  // Both pages close without a prompt, so neither loading nor decoding marked a page modified.
  f.Form.ClosePage();
  f.Form.ClosePage();
  EXPECT_EQ(f.Form.PageControl->count(), 0);
  EXPECT_TRUE(f.Boxes.Boxes.empty()) << "nothing to save";
}

TEST(MainForm, CommandsFollowThePageState) {
  TFormFixture f;
  f.Form.NewPage();
  TAnlForm* page = f.Form.CurrentPage;
  f.Form.AddSignalAction->trigger();

  // The Visible tick is the current row's.
  page->NamesGrid->setCurrentCell(0, 0);
  f.Form.SignalBusVisibleAction->trigger();
  EXPECT_FALSE(f.Form.SignalBusVisibleAction->isChecked());
  page->NamesGrid->setCurrentCell(1, 0);
  EXPECT_TRUE(f.Form.SignalBusVisibleAction->isChecked());
  page->NamesGrid->setCurrentCell(0, 0);
  EXPECT_FALSE(f.Form.SignalBusVisibleAction->isChecked());

  // Zoom Selection with a selection; Cut, Copy and Delete in edit mode only.
  EXPECT_FALSE(f.Form.ZoomSelectionAction->isEnabled());
  // A selection from 100 to 200 on trace 0 enables Zoom Selection. Cut still waits for edit mode.
  page->Doc.Traces[0]->SetSelection(true, 100, 200);
  EXPECT_TRUE(f.Form.ZoomSelectionAction->isEnabled());
  EXPECT_FALSE(f.Form.CutAction->isEnabled());
  f.Form.EditModeAction->trigger();
  EXPECT_TRUE(f.Form.CutAction->isEnabled());
  EXPECT_TRUE(f.Form.CopyAction->isEnabled());
  // With nothing selected, Copy switches off again even in edit mode.
  page->Doc.DeselectAll();
  EXPECT_FALSE(f.Form.CopyAction->isEnabled());

  // The state-list pair answers the current trace.
  EXPECT_TRUE(f.Form.AddSignalBusToSLViewAction->isEnabled());
  // Once the current trace is in the state list, Add switches off and Remove switches on.
  f.Form.AddSignalBusToSLViewAction->trigger();
  EXPECT_FALSE(f.Form.AddSignalBusToSLViewAction->isEnabled());
  EXPECT_TRUE(f.Form.DeleteSignalBusFromSLViewAction->isEnabled());
  f.Form.SelectModeAction->trigger();
}

TEST(MainForm, CursorsAndCommentsFromTheDialogsSurviveSaveAndOpen) {
  TFormFixture f;
  f.Form.NewPage();
  TAnlForm* page = f.Form.CurrentPage;
  // The stored mouse position is where Place Cursor and Insert Comment act. atMouse is the time at
  // x = 250 that the dialog must offer.
  page->View->LastMouseX = 250;
  page->View->LastMouseY = 12;
  const int64_t atMouse = page->Doc.TimeBase.XToTime(250);
  QStringList captions;
  // SetDialogRunner swaps modal dialog execution for this lambda and returns the old runner, which
  // is put back after the three dialogs. The lambda fills in each dialog, then reports acceptance
  // from the dialog's own result.
  const TDialogRunner previous = SetDialogRunner([&](QDialog& D) {
    captions << D.windowTitle();
    if (auto* c = qobject_cast<TPlaceCursorForm*>(&D)) {
      // One cursor form serves both Place Cursor and Cursor Properties, told apart only by
      // caption. Placing keeps the mouse time and the default name but changes the colour.
      if (D.windowTitle() == "Place Cursor") {
        EXPECT_EQ(c->TimeEdit->text().toStdString(), Norm(atMouse)) << "the mouse column's time";
        EXPECT_EQ(c->NameEdit->text(), "Cursor1");
        c->ColorBox->SetColor(0x000000FF);
      } else {
        // The first OK with "bad" is refused with the "Incorect Time Value" box and leaves the
        // dialog open. The second OK then accepts 700ns under the name "Edge".
        c->TimeEdit->setText("bad");
        c->OKBtn->click();  // refused: the dialog stays
        c->TimeEdit->setText("700ns");
        c->NameEdit->setText("Edge");
      }
      c->OKBtn->click();
    } else if (auto* m = qobject_cast<TInsCommentForm*>(&D)) {
      m->TextEdit->setText("Start bit");
      m->OKBtn->click();
    }
    return D.result() == QDialog::Accepted;
  });
  f.Form.PlaceCursorAction->trigger();
  f.Form.InsertCommentAction->trigger();
  ASSERT_EQ(page->Doc.Cursors.Count(), 1);
  // Pressing the cursor makes it the object Properties edits, which enables the command.
  page->Doc.SetPressed(page->Doc.Cursors[0], nullptr);
  EXPECT_TRUE(f.Form.PropertiesAction->isEnabled());
  f.Form.PropertiesAction->trigger();
  SetDialogRunner(previous);
  EXPECT_EQ(captions, (QStringList{"Place Cursor", "Insert Comment", "Cursor Properties"}));
  ASSERT_EQ(f.Boxes.Boxes.size(), 1u);
  EXPECT_EQ(f.Boxes.Boxes[0].Text, "Incorect Time Value");
  // Making the cursor the origin is a change, so the page is modified. The reopened document shows
  // the origin at the cursor's time.
  page->SetOrigin(page->Doc.Cursors[0]);
  EXPECT_TRUE(page->Modified());

  const QString name = f.Path("marks.olm");
  f.SaveNames << name;
  ASSERT_TRUE(f.Form.Save(page));
  ASSERT_TRUE(f.Form.OpenFile(name));
  TDocument& again = f.Form.CurrentPage->Doc;
  ASSERT_EQ(again.Cursors.Count(), 1);
  EXPECT_EQ(again.Cursors[0]->Name, "Edge");
  // 700ns is read as 700,000, so document times count picoseconds, matching the "0ps" panel text
  // earlier.
  EXPECT_EQ(again.Cursors[0]->Time, 700'000);
  EXPECT_EQ(again.Cursors[0]->Color, 0x000000FFu);
  EXPECT_TRUE(again.Cursors[0]->IsOrigin);
  EXPECT_EQ(again.TimeBase.TimeOrigin, 700'000);
  ASSERT_EQ(again.Comments.Count(), 1);
  EXPECT_EQ(again.Comments[0]->Text, "Start bit");
  // The comment keeps the mouse column's time and its Y of 12 across save and open.
  EXPECT_EQ(again.Comments[0]->Time, atMouse);
  EXPECT_EQ(again.Comments[0]->Y, 12);
}

TEST(MainForm, RightPressInTheNamesGridChoosesTheRowForItsPopup) {
  TFormFixture f;
  f.Form.NewPage();
  TAnlForm* page = f.Form.CurrentPage;
  f.Form.AddSignalAction->trigger();
  page->NamesGrid->setCurrentCell(0, 1);
  QMenu menu;
  page->BuildGridPopup(menu);
  QStringList items;
  for (QAction* a : menu.actions()) items << (a->isSeparator() ? "|" : a->text());
  EXPECT_EQ(items, (QStringList{"Add To State List", "Remove From State List", "|", "Add Signal", "Add Bus",
                                "Insert Signal", "Delete Signal/Bus", "Invert Signal", "|", "Visible", "Properties"}));
  // The popup acts on the row under the mouse: it is made current first.
  QTimer::singleShot(0, [] {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  });
  // A context menu at the centre of row 1, column 1, must make row 1 current before its popup
  // acts.
  const QRect row1 = page->NamesGrid->visualRect(page->NamesGrid->model()->index(1, 1));
  QContextMenuEvent e(QContextMenuEvent::Mouse, row1.center(), page->NamesGrid->viewport()->mapToGlobal(row1.center()));
  QApplication::sendEvent(page->NamesGrid->viewport(), &e);
  EXPECT_EQ(page->Doc.CurrentRow(), 1);
}

TEST(MainForm, StateListAndViewFollowEachOther) {
  TFormFixture f;
  ASSERT_EQ(WriteSampleDocuments(f.Dir.path().toStdString()), "");
  ASSERT_TRUE(f.Form.OpenFile(f.Path("i2c_sample.olm")));
  TAnlForm* page = f.Form.CurrentPage;
  TDocument& doc = page->Doc;
  QApplication::processEvents();
  ASSERT_GT(doc.StateList.RowCount(), 10) << "the sample lists its bus";

  // A row chosen in the list centres the view on it and moves the marker there.
  ASSERT_TRUE(doc.StateList.Synchronized);
  // Two zooms narrow the view, so centring on a row shows up as a changed ViewStart.
  doc.Window.ZoomIn(0);
  doc.Window.ZoomIn(0);
  doc.ChooseStateListRow(5);
  // The marker goes halfway between the times of rows 4 and 5: times of 1,000 and 3,000 give
  // 2,000. The view is centred there, and its start is clamped at 0.
  const int64_t middle = (doc.StateList.RowTimes[4] + doc.StateList.RowTimes[5]) / 2;
  EXPECT_EQ(doc.MarkerCursor.Time, middle);
  EXPECT_TRUE(doc.MarkerCursor.Visible);
  EXPECT_EQ(doc.TimeBase.ViewStart, std::max<int64_t>(0, middle - doc.TimeBase.ViewSpan / 2));

  // With the page synchronised, a press in the view selects the row of its time.
  f.Form.SyncToSLViewAction->trigger();
  ASSERT_TRUE(page->Synchronized);
  const int x = doc.TimeBase.TimeToX(doc.StateList.RowTimes[7]);
  QTest::mouseClick(page->View->viewport(), Qt::LeftButton, {}, QPoint(x, 300));
  EXPECT_EQ(doc.StateList.SelRow, 7);
}

TEST(MainForm, StateListSaveAsksBeforeOverwritingAndKeepsTheOldFileOnFailure) {
  TFormFixture f;
  ASSERT_EQ(WriteSampleDocuments(f.Dir.path().toStdString()), "");
  ASSERT_TRUE(f.Form.OpenFile(f.Path("spi_sample.olm")));
  TDocument& doc = f.Form.CurrentPage->Doc;
  QApplication::processEvents();
  const QString target = f.Path("list.txt");
  // A file that cannot be opened reads as an empty array.
  auto contents = [](const QString& Name) {
    QFile file(Name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  QFile old(target);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();

  // The lambda captures answer by reference, so changing it later redirects the next save without
  // setting the hook again.
  QString answer = target;
  f.Form.AskTextFileName = [&] { return answer; };
  // The target exists, so the form asks. No leaves the old contents in place.
  f.Boxes.Answer = QMessageBox::No;
  f.Form.StateListSaveAction->trigger();
  ASSERT_EQ(f.Boxes.Boxes.size(), 1u);
  EXPECT_EQ(f.Boxes.Boxes[0].Caption, "Warning");
  EXPECT_EQ(f.Boxes.Boxes[0].Text, "File Exists. Overwrite?");
  EXPECT_EQ(contents(target), "old");

  f.Boxes.Answer = QMessageBox::Yes;
  // Yes replaces the file with exactly the state list's export text.
  f.Form.StateListSaveAction->trigger();
  EXPECT_EQ(contents(target).toStdString(), doc.StateList.ExportText()) << "what olm export writes";

  // A target that cannot be written: a message, and nothing else touched.
  answer = f.Path("no-such-folder/list.txt");
  f.Boxes.Boxes.clear();
  f.Form.StateListSaveAction->trigger();
  ASSERT_EQ(f.Boxes.Boxes.size(), 1u);
  EXPECT_EQ(f.Boxes.Boxes[0].Caption, "Error");
  EXPECT_EQ(contents(target).toStdString(), doc.StateList.ExportText());
  EXPECT_EQ(QDir(f.Dir.path()).entryList({"*.saving-*"}).size(), 0) << "no temporary file left";
}

TEST(MainForm, EachPageBringsItsOwnMeasurementList) {
  TFormFixture f;
  f.Form.NewPage();
  TAnlForm* first = f.Form.CurrentPage;
  f.Form.NewPage();
  TAnlForm* second = f.Form.CurrentPage;
  // The measurement stack shows the current page's own list, following the tab changes.
  EXPECT_EQ(f.Form.MeasurementStack->currentWidget(), static_cast<QWidget*>(second->MeasurementList));
  f.Form.PageControl->setCurrentIndex(0);
  EXPECT_EQ(f.Form.MeasurementStack->currentWidget(), static_cast<QWidget*>(first->MeasurementList));
  f.Form.CloseAll();
  // Closed pages are deleted through deferred deletion, and sending those events now destroys
  // them, so only the one widget that was not a page's list stays in the stack.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(f.Form.MeasurementStack->currentIndex(), 0);
  EXPECT_EQ(f.Form.MeasurementStack->count(), 1) << "the lists went with their pages";
}

TEST(MainForm, ShutDownLeavesOtherProgramsClipboardAlone) {
  TFormFixture f;
  // Closing the window leaves text from another program on the clipboard.
  QApplication::clipboard()->setText("someone else's text");
  f.Form.close();
  EXPECT_EQ(QApplication::clipboard()->text(), "someone else's text");
  // Data in the program's own waveform format is removed when the window closes again.
  TQtClipboard::Instance().SetData("CF_OLM_WaveForm", {1, 2, 3});
  f.Form.show();
  f.Form.close();
  EXPECT_FALSE(TQtClipboard::Instance().HasFormat("CF_OLM_WaveForm")) << "our traces go with the program";
}

TEST(MainForm, TaskResultsGoToTheMessagesPanel) {
  TFormFixture f;
  // The first argument picks the task's label and the second is the error count, with zero
  // reported as Success. Each call adds one line to the messages panel.
  f.Form.ReportTaskResult(1, 3, false, "");
  f.Form.ReportTaskResult(7, 0, false, "");
  EXPECT_EQ(f.Form.Messages->toPlainText(), "Reading:  3 Errors Found\nConnecting: Success");
}

TEST(MainForm, CustomizedBarsAndTheLayoutComeBackInTheNextRun) {
  // The settings of this test live in a folder of its own.
  QTemporaryDir settingsDir;
  // Points user-scope native settings at a temporary folder for the rest of the run, so both forms
  // below share stored settings that are not the real ones.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
  {
    TFormFixture f;
    f.Form.LoadSettings();
    const TDialogRunner previous = SetDialogRunner([](QDialog& D) {
      // The only dialog Customize opens here is the customize form, so the cast assumes it. The
      // Edit bar is unticked, the File bar is chosen, and Open is unticked, which leaves File with
      // New and Save.
      auto& c = static_cast<TCustomizeForm&>(D);
      for (int i = 0; i < c.BarList->count(); ++i)
        if (c.BarList->item(i)->text() == "Edit") c.BarList->item(i)->setCheckState(Qt::Unchecked);
      c.BarList->setCurrentRow(0);  // "File"
      for (QTreeWidgetItem* item : c.Commands->findItems("Open", Qt::MatchExactly | Qt::MatchRecursive))
        item->setCheckState(0, Qt::Unchecked);
      return true;
    });
    f.Form.CustomizeAction->trigger();
    SetDialogRunner(previous);
    auto* file = f.Form.findChild<QToolBar*>("File");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->actions(), (QList<QAction*>{f.Form.NewAction, f.Form.SaveAction}));
    EXPECT_FALSE(f.Form.findChild<QToolBar*>("Edit")->isVisible());
    f.Form.AddRecentFile("/nowhere/a.olm");
    // Closing the window stores the bars, their visibility and the recent files that the second
    // form reads back.
    f.Form.close();
  }
  TFormFixture again;
  again.Form.LoadSettings();
  EXPECT_EQ(again.Form.findChild<QToolBar*>("File")->actions(),
            (QList<QAction*>{again.Form.NewAction, again.Form.SaveAction}));
  EXPECT_TRUE(again.Form.findChild<QToolBar*>("Edit")->isHidden());
  EXPECT_EQ(again.Form.RecentFiles, QStringList{"/nowhere/a.olm"});

  // Choosing a recent file that has gone drops it, with the message.
  again.Form.RecentFilesMenu->actions().front()->trigger();
  EXPECT_TRUE(again.Form.RecentFiles.isEmpty());
  ASSERT_EQ(again.Boxes.Boxes.size(), 1u);
  EXPECT_EQ(again.Boxes.Boxes[0].Text, "/nowhere/a.olm\n\rFile not found.");
}

// A page undocked into a window of its own keeps its document and shows its
// status bar; the commands act on it; closing its window docks it back.
TEST(MainForm, PagesFloatAndDockBack) {
  TFormFixture f;
  f.Form.NewPage();
  f.Form.NewPage();
  TAnlForm* page = f.Form.PageAt(0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->NamesGrid->currentRow(), 0) << "a new page's row is current";
  // Floating puts a placeholder in the tab while PageAt still maps the tab to the page. The page
  // gets its own visible window and its local status bar, and commands go to it.
  f.Form.FloatOrDockPage(0);
  QApplication::processEvents();
  EXPECT_NE(f.Form.PageControl->widget(0), page) << "the tab holds a placeholder";
  EXPECT_EQ(f.Form.PageAt(0), page);
  EXPECT_TRUE(page->window() != &f.Form && page->window()->isVisible());
  EXPECT_TRUE(page->LocalStatusBar->isVisible());
  EXPECT_EQ(f.Form.GetActivePage(), page);
  const int traces = page->Doc.Traces.Count();
  f.Form.AddSignalAction->trigger();
  EXPECT_EQ(page->Doc.Traces.Count(), traces + 1) << "the commands act on the floating page";

  // Another tab chosen, then the floating page's tab: its page is current again.
  f.Form.PageControl->setCurrentIndex(1);
  EXPECT_EQ(f.Form.GetActivePage(), f.Form.PageAt(1));
  f.Form.PageControl->setCurrentIndex(0);
  EXPECT_EQ(f.Form.GetActivePage(), page);

  // Closing the float window puts the page back in its tab, hides the local status bar and keeps
  // the document, including the added signal.
  page->window()->close();
  QApplication::processEvents();
  EXPECT_EQ(f.Form.PageControl->widget(0), page);
  EXPECT_EQ(page->window(), &f.Form);
  EXPECT_FALSE(page->LocalStatusBar->isVisible());
  EXPECT_EQ(page->Doc.Traces.Count(), traces + 1);

  // A floating page closes like any other.
  f.Form.FloatOrDockPage(0);
  page->Doc.SetModified(false);
  f.Form.ClosePage();
  QApplication::processEvents();
  EXPECT_EQ(f.Form.PageControl->count(), 1);
}

// Edit > Find: the window's answer shows in it and in the status bar; F3
// repeats the search.
TEST(MainForm, FindWindowAnswers) {
  TFormFixture f;
  f.Form.NewPage();
  TAnlForm* page = f.Form.PageAt(0);
  page->Doc.Traces[0]->Data->RunEnds = {99, 199, 299, 399, 999};  // rises at 100 and 300
  // An end time of 1,000 and a view reset put the whole signal in view before searching.
  page->Doc.Traces.EndTime = 1000;
  page->Doc.ResetView();
  // The window offers the current signal.
  if (page->Doc.Traces.Count() < 2) page->Doc.Traces.AddSignal()->Data->RunEnds = {999};
  // Find offers the current row's signal each time it is triggered, so it follows the change from
  // row 1 to row 0.
  page->Doc.SetCurrentRow(1);
  f.Form.FindAction->trigger();
  ASSERT_TRUE(f.Form.FindForm->isVisible());
  EXPECT_EQ(f.Form.FindForm->SignalCombo->currentData().toUInt(), page->Doc.Traces[1]->Id);
  page->Doc.SetCurrentRow(0);
  f.Form.FindAction->trigger();
  EXPECT_EQ(f.Form.FindForm->SignalCombo->currentData().toUInt(), page->Doc.Traces[0]->Id);
  f.Form.FindForm->KindCombo->setCurrentIndex(0);
  f.Form.FindForm->EdgeCombo->setCurrentIndex(0);  // rising
  // Searching forward for a rising edge puts the marker at 100 with an empty result. Find Next,
  // the F3 command, moves it to 300.
  f.Form.FindForm->OnFind(true);
  EXPECT_EQ(f.Form.FindForm->ResultLabel->text(), "");
  EXPECT_EQ(page->Doc.MarkerCursor.Time, 100);
  f.Form.FindNextAction->trigger();
  EXPECT_EQ(page->Doc.MarkerCursor.Time, 300);
  // No rising edge follows 300. "Not found" shows in the window and in status panel 4, and the
  // marker stays at 300.
  f.Form.FindForm->OnFind(true);
  EXPECT_EQ(f.Form.FindForm->ResultLabel->text(), "Not found");
  EXPECT_EQ(f.Form.StatusPanels[4]->text(), "Not found");
  EXPECT_EQ(page->Doc.MarkerCursor.Time, 300);
}

// Each run saves the bars as it found them, separators included; a bar the
// user changed keeps its other buttons' places and separators.
TEST(MainForm, ToolBarsComeBackExactlyOverThreeRuns) {
  QTemporaryDir settingsDir;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
  // The bars are read as lists of names in which BarSeparator marks a separator. Run 0 records
  // them, removes Back from the View bar, and every later run must load exactly that list.
  auto bars = [](TMainForm& Form) {
    std::vector<TBarNames> out;
    for (QToolBar* bar : Form.ToolBars) out.push_back(BarNames(*bar));
    return out;
  };
  std::vector<TBarNames> expected;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    TFormFixture f;
    f.Form.LoadSettings();
    if (run == 0) {
      expected = bars(f.Form);
      ASSERT_EQ(std::count(expected[2].begin(), expected[2].end(), BarSeparator), 2) << "the View bar's groups";
      // Back leaves the View bar: its group keeps Forward and Refresh.
      std::vector<QAction*> chosen;
      for (QAction* a : f.Form.findChild<QToolBar*>("View")->actions())
        if (!a->isSeparator() && a != f.Form.BackAction) chosen.push_back(a);
      SetBarCommands(*f.Form.findChild<QToolBar*>("View"), f.Form.Actions, chosen);
      // Bars list buttons by action object name, so dropping Back removes "BackAction" from the
      // expected View bar.
      expected[2].erase(std::find(expected[2].begin(), expected[2].end(), "BackAction"));
    }
    EXPECT_EQ(bars(f.Form), expected);
    f.Form.close();
  }
}

TEST(MainForm, ImportAndExportDumps) {
  TFormFixture f;
  const QString dump = f.Path("bus.vcd");
  {
    QFile file(dump);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // With a 1ns timescale, clk is 0 at 0, 1 at 5 and 0 at 10, and the dump ends at 20. In
    // picoseconds each run ends one before the next change, 4,999 and 9,999, and the last run ends
    // at 20,000.
    file.write("$timescale 1ns $end\n$var wire 1 ! clk $end\n$enddefinitions $end\n#0\n0!\n#5\n1!\n#10\n0!\n#20\n");
  }
  f.Form.AskImportFileName = [&] { return dump; };
  f.Form.ImportAction->trigger();
  ASSERT_EQ(f.Form.PageControl->count(), 1);
  TDocument& doc = f.Form.CurrentPage->Doc;
  ASSERT_EQ(doc.Traces.Count(), 1);
  EXPECT_EQ(doc.Traces[0]->Data->Name, "clk");
  EXPECT_EQ(doc.Traces[0]->Data->RunEnds, (std::vector<int64_t>{4'999, 9'999, 20'000}));
  // The imported page is named after the dump's base name and is not modified. It stays new, so
  // Save asks for a document name.
  EXPECT_EQ(f.TabText(0), "bus");
  EXPECT_FALSE(doc.Modified);
  EXPECT_TRUE(doc.IsNew) << "Save asks where the document goes";

  // Named on the command line (a dump opened from the desktop), it is
  // imported the same way; a document is opened.
  ASSERT_TRUE(f.Form.OpenOrImport(dump));
  ASSERT_EQ(f.Form.PageControl->count(), 2);
  EXPECT_EQ(f.Form.CurrentPage->Doc.Traces[0]->Data->RunEnds, doc.Traces[0]->Data->RunEnds);
  f.Form.ClosePage();

  const QString out = f.Path("again.vcd");
  f.Form.AskExportFileName = [&] { return out; };
  // Exporting the current page and reading the file back with the dump reader gives the same run
  // ends.
  f.Form.ExportAction->trigger();
  TDocument copy;
  std::string warnings;
  ASSERT_EQ(ReadVcdFile(out.toStdString(), copy, warnings), "");
  EXPECT_EQ(copy.Traces[0]->Data->RunEnds, doc.Traces[0]->Data->RunEnds);

  // A file that cannot be read: its message in the Import dialog, and no
  // page left behind when the user gives up.
  const QString broken = f.Path("broken.vcd");
  {
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("$timescale 1 furlong $end\n");
  }
  // TDialogUser handles each dialog shown while it lives. Cancel on the Import dialog that shows
  // the reader's error leaves no page and no message box.
  TDialogUser user;
  user.Act = [](QDialog& D) {
    auto& form = dynamic_cast<TImportForm&>(D);
    EXPECT_TRUE(form.MessageView->toPlainText().contains("furlong")) << form.MessageView->toPlainText().toStdString();
    form.CancelBtn->click();
  };
  f.Form.AskImportFileName = [&] { return broken; };
  f.Form.ImportAction->trigger();
  EXPECT_EQ(user.Shown.size(), 1u);
  EXPECT_EQ(f.Form.PageControl->count(), 1);
  EXPECT_TRUE(f.Boxes.Boxes.empty());
}

TEST(MainForm, ImportDialogTakesARateAndShowsNotes) {
  TFormFixture f;
  // A session that states no sample rate.
  const QString session = f.Path("norate.sr");
  // A session archive whose metadata states no sample rate, holding three one-byte samples for
  // probe A.
  ASSERT_TRUE(WriteZipArchive(session.toStdString(), {{"version", "2"},
                                                      {"metadata", "[device 1]\ncapturefile=logic-1\nunitsize=1\nprobe1=A\n"},
                                                      {"logic-1-1", std::string("\1\0\1", 3)}}));
  QStringList messages;
  TDialogUser user;
  // The dialog is shown three times: with the missing-rate note, again after the refused rate
  // "fast", and after the import at 1 MHz, when only Close remains.
  user.Act = [&](QDialog& D) {
    auto& form = dynamic_cast<TImportForm&>(D);
    messages << form.MessageView->toPlainText();
    EXPECT_EQ(form.FileEdit->text(), session);
    if (messages.size() == 1) {
      EXPECT_TRUE(form.ImportBtn->isVisible());
      form.RateEdit->setText("fast");
      form.ImportBtn->click();
    } else if (messages.size() == 2) {
      form.RateEdit->setText("1 MHz");
      form.ImportBtn->click();
    } else {
      EXPECT_FALSE(form.ImportBtn->isVisible()) << "only Close is left";
      EXPECT_EQ(form.CancelBtn->text(), "Close");
      form.CancelBtn->click();
    }
  };
  f.Form.AskImportFileName = [&] { return session; };
  f.Form.ImportAction->trigger();
  ASSERT_EQ(messages.size(), 3);
  EXPECT_TRUE(messages[0].contains("no samplerate")) << messages[0].toStdString();
  EXPECT_TRUE(messages[1].contains("Sample rate: \"fast\" is no rate")) << messages[1].toStdString();
  EXPECT_TRUE(messages[2].contains("read at the given 1 MHz")) << messages[2].toStdString();
  ASSERT_EQ(f.Form.PageControl->count(), 1);
  TDocument& doc = f.Form.CurrentPage->Doc;
  EXPECT_EQ(doc.Traces.SampleRate, 1'000'000u);
  // At 1 MHz a sample lasts 1,000,000 ps, so the three samples end at 999,999, 1,999,999 and
  // 2,999,999. The leading 0 is the empty first run of a signal that starts high, as with the
  // inverted signal earlier.
  EXPECT_EQ(doc.Traces[0]->Data->RunEnds, (std::vector<int64_t>{0, 999'999, 1'999'999, 2'999'999}));
  EXPECT_TRUE(f.Boxes.Boxes.empty());
}
