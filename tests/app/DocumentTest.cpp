// The document layer on a plain TDocument: operation sequences over traces
// that buses, state-list columns and measurements name; edits with undo and
// redo; zooms with Back and Forward; and what the listeners hear.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/Document.h"
#include "edit/EditFixture.h"
#include "model/UndoRecords.h"
#include "protocols/ProtocolList.h"
#include "protocols/WaveFormBus.h"

namespace {

// A document with signals A (0), B (1), C (2), a parallel bus D over A and B
// (3), a state-list column of B and D, and a value measurement of A, B and C.
struct TDocFixture {
  TDocument Doc;
  TMemoryClipboard Clipboard;
  std::vector<uint32_t> Heard;
  TSubscription Listening;

  TDocFixture() {
    Doc.SetClipboard(&Clipboard);
    for (const TRuns& runs : {TRuns{10, 20, 30, 40}, TRuns{15, 25, 40}, TRuns{5, 40}}) {
      TWaveForm* s = Doc.AddSignal();
      s->Data->RunEnds = runs;
    }
    TWaveForm* bus = Doc.Traces.AddBusTrace();
    TProtocol* proto = nullptr;
    if (ProtocolRegistry().FindByName("para_1", proto)) bus->Decoder = proto->CreateForBus(bus);
    bus->Data->Sources = {Trace(0), Trace(1)};
    bus->Data->SourcesChanged = true;
    Doc.AddStateListColumn(Trace(1));
    Doc.AddStateListColumn(bus);
    TCursor* c = Doc.AddCursor("C1", 0, 0xFF, 12);
    std::vector<TWaveForm*> signals = {Trace(0), Trace(1), Trace(2)};
    Doc.AddMeasurement(c, nullptr, &signals, mkValueBin);
    Doc.Traces.EndTime = Doc.Traces.ComputeEndTime();
    Doc.ResetView();
    Listening = Doc.Subscribe([this](uint32_t C) { Heard.push_back(C); });
  }

  TWaveForm* Trace(int I) { return Doc.Traces[I]; }
  uint32_t HeardAll() const {
    uint32_t all = 0;
    for (uint32_t c : Heard) all |= c;
    return all;
  }
  // Nothing in the document names a trace that is not in the list.
  void ExpectNothingDangles() {
    TWaveFormList& t = Doc.Traces;
    for (int i = 0; i < t.Count(); ++i)
      for (const TWaveForm* s : t[i]->Data->Sources) {
        if (s) {
          EXPECT_GE(t.IndexOf(s), 0) << "bus source";
        }
      }
    for (const auto& c : Doc.StateList.Columns) {
      if (c->ColumnKind == ckTrace) {
        EXPECT_NE(t.TraceById(c->TraceId), nullptr) << "state-list column";
      }
    }
    for (const auto& item : Doc.Measurements.Items)
      for (uint32_t id : item.Measurement->Signals) {
        if (id) {
          EXPECT_NE(t.TraceById(id), nullptr) << "measurement signal";
        }
      }
    EXPECT_LT(Doc.CurrentRow(), t.Count());
  }
};

using TStep = std::function<void(TDocFixture&)>;

struct TSequence {
  const char* Name;
  std::vector<TStep> Steps;
  std::function<void(TDocFixture&)> Check;
};

}  // namespace

TEST(Document, TraceOperationSequences) {
  const std::vector<TSequence> sequences = {
      {"delete a bus source",
       {[](TDocFixture& F) { F.Doc.DeleteTrace(0); }},
       [](TDocFixture& F) {
         TWaveForm* bus = F.Doc.Traces[2];
         ASSERT_TRUE(bus->IsBus());
         EXPECT_EQ(bus->Data->Sources.size(), 1u);
         // Decoded again from B alone: a new value wherever B changes.
         bus->DecodeIfChanged();
         EXPECT_EQ(bus->Data->RunEnds, F.Doc.Traces[0]->Data->RunEnds);
         EXPECT_EQ(F.Doc.Measurements.Items[0].Measurement->Signals.size(), 2u);
       }},
      {"delete a listed signal, then add one",
       {[](TDocFixture& F) { F.Doc.DeleteTrace(1); }, [](TDocFixture& F) { F.Doc.AddSignal(); }},
       [](TDocFixture& F) {
         // The new trace takes over no column.
         int traceColumns = 0;
         for (const auto& c : F.Doc.StateList.Columns) traceColumns += c->ColumnKind == ckTrace;
         EXPECT_EQ(traceColumns, 1);
         EXPECT_FALSE(F.Doc.InStateList(F.Doc.Traces[F.Doc.Traces.Count() - 1]));
       }},
      {"delete a listed signal, then arrange the columns",
       {[](TDocFixture& F) { F.Doc.DeleteTrace(1); },
        [](TDocFixture& F) {
          // The removed column stays, as the file keeps it, until the columns are arranged.
          ASSERT_EQ(F.Doc.StateList.Columns.size(), 2u);
          EXPECT_EQ(F.Doc.StateList.Columns[0]->ColumnKind, ckRemoved);
          TStateListArrangement a;
          a.Traces = {F.Doc.Traces[2], F.Doc.Traces[1], nullptr};
          a.TimeColumnVisible = false;
          a.RangeMode = rmCursors;
          a.FromCursor = F.Doc.Cursors[0];
          F.Doc.ArrangeStateList(a);
        }},
       [](TDocFixture& F) {
         const auto& c = F.Doc.StateList.Columns;
         ASSERT_EQ(c.size(), 4u);
         EXPECT_EQ(c[0]->ColumnKind, ckSampleNumber);
         EXPECT_EQ(c[1]->ColumnKind, ckTime);
         EXPECT_EQ(c[2]->TraceId, F.Doc.Traces[2]->Id);
         EXPECT_EQ(c[3]->TraceId, F.Doc.Traces[1]->Id);
         EXPECT_FALSE(F.Doc.StateList.TimeColumnVisible);
         EXPECT_EQ(F.Doc.StateList.FromCursor, F.Doc.Cursors[0]);
         EXPECT_TRUE(F.Doc.Modified);
       }},
      {"delete the bus and every signal",
       {[](TDocFixture& F) { F.Doc.DeleteTrace(3); }, [](TDocFixture& F) { F.Doc.DeleteTrace(0); },
        [](TDocFixture& F) { F.Doc.DeleteTrace(0); }, [](TDocFixture& F) { F.Doc.DeleteTrace(0); },
        [](TDocFixture& F) { EXPECT_FALSE(F.Doc.DeleteTrace(0)); }},
       [](TDocFixture& F) {
         EXPECT_EQ(F.Doc.Traces.Count(), 0);
         EXPECT_EQ(F.Doc.CurrentRow(), -1);
         EXPECT_TRUE(F.Doc.Measurements.Items[0].Measurement->Signals.empty());
       }},
      {"move a source below its bus",
       {[](TDocFixture& F) { F.Doc.SetCurrentRow(0); }, [](TDocFixture& F) { F.Doc.MoveTrace(0, 3); }},
       [](TDocFixture& F) {
         EXPECT_EQ(F.Doc.CurrentRow(), 3);
         EXPECT_EQ(F.Doc.CurrentTrace()->Data->RunEnds, (TRuns{10, 20, 30, 40}));
         EXPECT_EQ(F.Doc.Traces[2]->Data->Sources.size(), 2u);  // the bus still reads it
         EXPECT_TRUE(F.Doc.Modified);
       }},
      {"invert a bus source",
       {[](TDocFixture& F) {
          F.Trace(3)->DecodeIfChanged();
          F.Trace(3)->Data->SourcesChanged = false;
          F.Trace(3)->Data->Revision = 0;
          F.Doc.InvertTrace(1);
        }},
       [](TDocFixture& F) {
         EXPECT_EQ(F.Trace(1)->Data->RunEnds, (TRuns{0, 15, 25, 40}));
         EXPECT_GT(F.Trace(3)->Data->Revision, 0u) << "the bus is decoded again";
         EXPECT_FALSE(F.Trace(3)->Data->SourcesChanged);
       }},
      {"invert a bus does nothing",
       {[](TDocFixture& F) { F.Doc.InvertTrace(3); }},
       [](TDocFixture& F) { EXPECT_FALSE(F.Doc.Modified); }},
      {"delete the trace under an edit drag and the current row",
       {[](TDocFixture& F) {
          F.Doc.Layout.StartDrag(*F.Trace(2), ehEdge, 0);
          F.Doc.SetCurrentRow(3);
        },
        [](TDocFixture& F) { F.Doc.DeleteTrace(2); }},
       [](TDocFixture& F) {
         EXPECT_FALSE(F.Doc.Layout.Drag.Dragging);
         EXPECT_EQ(F.Doc.CurrentRow(), 2);
       }},
      {"an edit drag keeps its trace when a trace above it goes",
       {[](TDocFixture& F) {
          F.Doc.Layout.StartDrag(*F.Trace(2), ehEdge, 0);
          F.Doc.EditDragMove(0, 0, 7);  // C's first edge from 5 to 7, in insert mode
        },
        [](TDocFixture& F) { F.Doc.DeleteTrace(0); },
        [](TDocFixture& F) { F.Doc.EndEditDrag(); }},
       [](TDocFixture& F) {
         EXPECT_EQ(F.Trace(1)->Data->RunEnds, (TRuns{7, 42}));
         EXPECT_EQ(F.Trace(0)->Data->RunEnds, (TRuns{15, 25, 40}));
       }},
  };
  for (const TSequence& s : sequences) {
    SCOPED_TRACE(s.Name);
    TDocFixture f;
    f.Doc.SetModified(false);
    for (const TStep& step : s.Steps) {
      step(f);
      f.ExpectNothingDangles();
    }
    s.Check(f);
  }
}

// One operation sets a bus up from plain settings; settings it cannot take
// leave the document as it was and say why.
TEST(Document, BusesFromSettings) {
  TDocFixture f;
  TWaveForm* bus = f.Trace(3);
  const TBusSetup serial{"Serial", 0x00123456, 1, 2, {"aser_1", {{"baudrate", "19200"}}, {f.Trace(2)}}};
  EXPECT_EQ(f.Doc.SetBusProtocol(bus, serial), "");
  EXPECT_EQ(BusSetupOf(*bus).Name, "Serial");
  EXPECT_EQ(BusSetupOf(*bus).Settings.Values.at("baudrate"), "19200");
  EXPECT_EQ(bus->Data->Sources, std::vector<TWaveForm*>{f.Trace(2)});
  EXPECT_NE(f.HeardAll() & dcTraces, 0u);

  f.Heard.clear();
  const TBusSetup before = BusSetupOf(*bus);
  TBusSetup bad = serial;
  bad.Name = "Other";
  bad.Settings.Values["databits"] = "nine";
  EXPECT_EQ(f.Doc.SetBusProtocol(bus, bad), "'nine' is not a valid integer value");
  EXPECT_EQ(BusSetupOf(*bus), before);
  EXPECT_TRUE(f.Heard.empty());

  std::string error = "?";
  EXPECT_EQ(f.Doc.AddBus(bad, &error), nullptr);
  EXPECT_EQ(error, "'nine' is not a valid integer value");
  EXPECT_EQ(f.Doc.Traces.Count(), 4);
  TWaveForm* added = f.Doc.AddBus({"I2C", 0x00FF0000, 0, 1, {"i2cx_i2c", {}, {f.Trace(0), f.Trace(1)}}}, &error);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(error, "");
  EXPECT_EQ(f.Doc.Traces.Count(), 5);
  EXPECT_EQ(BusSetupOf(*added).Settings.Protocol, "i2cx_i2c");
  f.ExpectNothingDangles();
}

TEST(Document, EditsUndoRedoAndBusDecoding) {
  TDocFixture f;
  TWaveForm* bus = f.Trace(3);
  bus->DecodeIfChanged();
  bus->Data->SourcesChanged = false;

  // An edit of signal C, which no bus reads, leaves the bus alone.
  f.Trace(2)->SetSelection(true, 0, 10);
  f.Doc.Paste(0, 0);  // empty clipboard: no step
  f.Doc.SetSelectedLevels(true);
  EXPECT_NE(f.Trace(2)->Data->RunEnds, (TRuns{5, 40}));
  EXPECT_FALSE(bus->Data->SourcesChanged);

  // One of B marks the bus.
  f.Doc.DeselectAll();
  f.Trace(1)->SetSelection(true, 0, 20);
  f.Doc.SetSelectedLevels(false);
  const TRuns edited = f.Trace(1)->Data->RunEnds.ToVector();
  EXPECT_NE(edited, (TRuns{15, 25, 40}));
  EXPECT_TRUE(bus->Data->SourcesChanged);
  bus->DecodeIfChanged();
  bus->Data->SourcesChanged = false;

  // Undo and redo of that step mark it again, and restore the runs.
  f.Heard.clear();
  EXPECT_TRUE(f.Doc.Undo());
  EXPECT_EQ(f.Trace(1)->Data->RunEnds, (TRuns{15, 25, 40}));
  EXPECT_TRUE(bus->Data->SourcesChanged);
  EXPECT_TRUE(f.HeardAll() & dcSamples);
  EXPECT_TRUE(f.HeardAll() & dcHistory);
  bus->Data->SourcesChanged = false;
  EXPECT_TRUE(f.Doc.Redo());
  EXPECT_EQ(f.Trace(1)->Data->RunEnds, edited);
  EXPECT_TRUE(bus->Data->SourcesChanged);

  // The undo of a deleted trace's edit changes the others only.
  EXPECT_TRUE(f.Doc.Undo());
  f.Doc.DeleteTrace(2);
  EXPECT_TRUE(f.Doc.Undo());
  EXPECT_EQ(f.Trace(1)->Data->RunEnds, (TRuns{15, 25, 40}));
  f.ExpectNothingDangles();
}

// With large buses decoding in the background, the document answers at
// once: the state list waits for the bus, the poll lands it, says so to the
// listeners and lists its rows; an export waits for it.
TEST(Document, BusesDecodeInTheBackground) {
  TDocFixture f;
  f.Doc.DecodeInBackground();
  f.Doc.Traces.Background->From = 0;  // every bus counts as large
  TWaveForm* bus = f.Trace(3);
  const size_t rowsBefore = [&] {
    TDocFixture g;
    g.Doc.StateList.RefreshList();
    return static_cast<size_t>(g.Doc.StateList.RowCount());
  }();
  ASSERT_GT(rowsBefore, 2u);

  f.Doc.Refresh();
  EXPECT_TRUE(bus->Data->SourcesChanged);
  EXPECT_GE(f.Doc.DecodingProgress(), 0);
  f.Doc.StateList.RefreshList();
  EXPECT_TRUE(f.Doc.StateList.WaitsForBus);
  EXPECT_EQ(f.Doc.StateList.RowCount(), 0);
  f.Heard.clear();
  while (!f.Doc.PollDecoding()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(bus->Data->SourcesChanged);
  EXPECT_LT(f.Doc.DecodingProgress(), 0);
  EXPECT_TRUE(f.HeardAll() & dcStateList);
  f.Doc.StateList.RefreshList();
  EXPECT_FALSE(f.Doc.StateList.WaitsForBus);
  EXPECT_EQ(static_cast<size_t>(f.Doc.StateList.RowCount()), rowsBefore);

  // The text export holds every row, the bus's too, also while it decodes.
  const std::vector<std::string> listed = f.Doc.StateList.WriteText();
  f.Doc.Refresh();
  f.Doc.StateList.RefreshList();
  EXPECT_TRUE(f.Doc.StateList.WaitsForBus);
  EXPECT_EQ(f.Doc.StateList.WriteText(), listed);
  EXPECT_FALSE(bus->Data->SourcesChanged);
}

TEST(Document, ZoomsBackForwardAndRedoSkippingViewStates) {
  TDocFixture f;
  f.Doc.TimeBase.ClientWidth = 100;
  const int64_t span0 = f.Doc.TimeBase.ViewSpan;
  f.Doc.Window.ZoomIn(50);
  f.Doc.Window.ZoomIn(50);
  const int64_t span2 = f.Doc.TimeBase.ViewSpan;
  f.Doc.Window.ZoomIn(50);
  EXPECT_LT(f.Doc.TimeBase.ViewSpan, span2);
  EXPECT_TRUE(f.Doc.Back());
  EXPECT_EQ(f.Doc.TimeBase.ViewSpan, span2);
  EXPECT_TRUE(f.Doc.Back());
  EXPECT_TRUE(f.Doc.Back());
  EXPECT_EQ(f.Doc.TimeBase.ViewSpan, span0);
  EXPECT_FALSE(f.Doc.Back());
  EXPECT_TRUE(f.Doc.Forward());
  EXPECT_LT(f.Doc.TimeBase.ViewSpan, span0);
  EXPECT_TRUE(f.HeardAll() & dcWindow);

  // A view state in the edit history is restored by undo, passed over by redo.
  const TViewPositionRecord before{0, 40};
  const TViewPositionRecord after{5, 10};
  f.Doc.EditHistory.AddUndoData(EncodeViewPosition(before));
  f.Doc.EditHistory.AddRedoData(EncodeViewPosition(after));
  f.Doc.EditHistory.CommitStep();
  f.Doc.Undo();
  EXPECT_EQ(f.Doc.TimeBase.ViewStart, 0);
  EXPECT_EQ(f.Doc.TimeBase.ViewSpan, 40);
  f.Doc.Redo();
  EXPECT_EQ(f.Doc.TimeBase.ViewSpan, 40);
}

TEST(Document, CursorsCommentsMeasurementsAndModifiedFlag) {
  TDocFixture f;
  f.Doc.SetModified(false);
  f.Heard.clear();
  TCursor* c = f.Doc.Cursors[0];
  f.Doc.SetOrigin(c);
  f.Doc.MoveCursor(c, 30);
  EXPECT_EQ(f.Doc.TimeBase.TimeOrigin, 30);
  EXPECT_TRUE(f.Doc.Modified);
  EXPECT_TRUE(f.HeardAll() & dcMeasurements);
  f.Doc.SetPressed(c, nullptr);
  f.Doc.DeleteCursor(c);
  EXPECT_EQ(f.Doc.TimeBase.TimeOrigin, 30) << "the origin stays until another is set";
  EXPECT_EQ(f.Doc.PressedCursor, nullptr);
  EXPECT_EQ(f.Doc.Measurements.Items[0].Measurement->FirstCursor, nullptr);

  TComment* note = f.Doc.AddComment("note", nullptr, 10, 5);
  f.Doc.MoveComment(note, 20, 7);
  EXPECT_EQ(note->Time, 20);
  f.Doc.DeleteComment(note);
  EXPECT_EQ(f.Doc.Comments.Count(), 0);
  EXPECT_TRUE(f.HeardAll() & dcComments);

  f.Doc.Measurements.Items[0].Selected = true;
  f.Doc.DeleteSelectedMeasurements();
  EXPECT_EQ(f.Doc.Measurements.Count(), 0);

  // The flag is heard only when it changes.
  f.Heard.clear();
  f.Doc.SetModified(true);
  EXPECT_TRUE(f.Heard.empty());
  f.Doc.SetModified(false);
  EXPECT_EQ(f.HeardAll(), uint32_t{dcModified});
}

TEST(Document, CaptureHandOverClearsBothHistories) {
  TDocFixture f;
  f.Doc.Window.ZoomIn(0);
  f.Trace(0)->SetSelection(true, 0, 10);
  f.Doc.SetSelectedLevels(true);
  ASSERT_TRUE(f.Doc.EditHistory.CanUndo);
  ASSERT_TRUE(f.Doc.ViewHistory.CanUndo);
  // Mode 2 records: one byte of levels per sample.
  const std::vector<uint8_t> buffer = {0, 1, 1, 0, 1, 0, 0, 1};
  f.Heard.clear();
  EXPECT_EQ(f.Doc.HandOverCapture(buffer.data(), buffer.size(), 1e6, 2), "");
  EXPECT_FALSE(f.Doc.EditHistory.CanUndo);
  EXPECT_FALSE(f.Doc.ViewHistory.CanUndo);
  EXPECT_FALSE(f.Doc.Undo());
  EXPECT_TRUE(f.Doc.Modified);
  EXPECT_EQ(f.HeardAll(), uint32_t{dcAll});

  // A buffer that cannot be converted keeps the histories and the data.
  f.Doc.Window.ZoomIn(0);
  EXPECT_NE(f.Doc.HandOverCapture(buffer.data(), buffer.size(), 1e6, 7), "");
  EXPECT_TRUE(f.Doc.ViewHistory.CanUndo);

  // Stamps that go backwards stop the conversion; the runs built so far are
  // the document now, so the old steps go and the views hear of it.
  f.Trace(0)->SetSelection(true, 0, 10);
  f.Doc.SetSelectedLevels(false);
  ASSERT_TRUE(f.Doc.EditHistory.CanUndo);
  const std::vector<uint8_t> backwards = {10, 0, 0, 0, 1, 20, 0, 0, 0, 0, 5, 0, 0, 0, 1};  // mode 0
  f.Heard.clear();
  EXPECT_EQ(f.Doc.HandOverCapture(backwards.data(), backwards.size(), 1e6, 0), "Conversion ERROR1\r15");
  EXPECT_FALSE(f.Doc.EditHistory.CanUndo);
  EXPECT_FALSE(f.Doc.ViewHistory.CanUndo);
  EXPECT_EQ(f.Doc.Traces.EndTime, 20);
  EXPECT_EQ(f.HeardAll(), uint32_t{dcAll});
}

TEST(Document, ListenersComeAndGo) {
  TDocument doc;
  int first = 0, second = 0;
  TSubscription a = doc.Subscribe([&](uint32_t) { ++first; });
  {
    TSubscription b = doc.Subscribe([&](uint32_t) { ++second; });
    doc.AddSignal();
    EXPECT_EQ(doc.ListenerCount(), 2);
  }
  doc.AddSignal();
  EXPECT_EQ(doc.ListenerCount(), 1);
  EXPECT_GT(first, second);
  EXPECT_GT(second, 0);

  // A listener that unsubscribes another while hearing a change.
  std::unique_ptr<TSubscription> later;
  int laterHeard = 0;
  TSubscription closer = doc.Subscribe([&](uint32_t) { later.reset(); });
  later = std::make_unique<TSubscription>(doc.Subscribe([&](uint32_t) { ++laterHeard; }));
  doc.SetFileName("/tmp/x.olm");
  EXPECT_EQ(laterHeard, 0);
  EXPECT_EQ(doc.Caption, "x");
}
