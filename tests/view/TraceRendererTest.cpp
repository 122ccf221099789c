#include "view/TraceRenderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <random>
#include <set>

#include "model/WaveFormList.h"
#include "view/RecordingCanvas.h"

namespace {

// Item texts in hexadecimal; the idle code has none.
class THexDecoder : public TBusDecoder {
public:
  int Decodes = 0;
  void Decode() override {
    ++Decodes;
    Owner->Data->SourcesChanged = false;
  }
  std::string ItemText(uint32_t Code, int) override {
    if (Code == 0xFFFFFFFF) return {};
    char s[16];
    std::snprintf(s, sizeof s, "%X", Code);
    return s;
  }
};

// Dense bursts of 1..3 ps runs between quiet stretches of up to a
// microsecond, so every zoom level meets both.
std::vector<int64_t> MixedRuns(int Count, uint32_t Seed) {
  std::mt19937 rng(Seed);
  std::vector<int64_t> ends;
  int64_t t = 0;
  while (static_cast<int>(ends.size()) < Count) {
    const bool burst = rng() % 3 == 0;
    const int n = 1 + static_cast<int>(rng() % 400);
    for (int i = 0; i < n && static_cast<int>(ends.size()) < Count; ++i) {
      t += burst ? 1 + rng() % 3 : 1 + rng() % 1'000'000;
      ends.push_back(t);
    }
  }
  return ends;
}

TWaveForm* Signal(TWaveFormList& List, std::vector<int64_t> Ends) {
  TWaveForm* t = List.AddSignal();
  t->Data->RunEnds = std::move(Ends);
  return t;
}

TWaveForm* LiteralBus(TWaveFormList& List, std::vector<int64_t> Ends, THexDecoder** Decoder = nullptr) {
  TWaveForm* t = List.AddBusTrace();
  auto d = std::make_unique<THexDecoder>();
  d->Owner = t;
  if (Decoder) *Decoder = d.get();
  t->Decoder = std::move(d);
  t->Data->BusValues.resize(Ends.size());
  for (size_t i = 0; i < Ends.size(); ++i) t->Data->BusValues[i] = i % 5 == 4 ? 0xFFFFFFFF : static_cast<uint32_t>(i * 37);
  t->Data->RunEnds = std::move(Ends);
  return t;
}

// Long bursts of 1..3 ps runs, many marks' strides each, between quiet
// stretches of a few runs of 10 ps, 1 ns or 100 ns at most, so that at most
// zoom levels some quiet stretches are narrower than a pixel, some a few
// pixels wide and some wider than the picture.
std::vector<int64_t> LongBursts(int Count, uint32_t Seed) {
  std::mt19937 rng(Seed);
  std::vector<int64_t> ends;
  int64_t t = 0;
  for (bool burst = true; static_cast<int>(ends.size()) < Count; burst = !burst) {
    const int n = burst ? 20'000 + static_cast<int>(rng() % 100'000) : 1 + static_cast<int>(rng() % 300);
    const uint32_t longest = burst ? 3 : std::array<uint32_t, 3>{10, 1'000, 100'000}[rng() % 3];
    for (int i = 0; i < n && static_cast<int>(ends.size()) < Count; ++i) {
      t += 1 + rng() % longest;
      ends.push_back(t);
    }
  }
  return ends;
}

std::shared_ptr<TRunMarks> MarksOf(const std::vector<int64_t>& Ends) {
  auto marks = std::make_shared<TRunMarks>();
  for (size_t i = 0; i < Ends.size(); i += TRunMarks::Stride) marks->Ends.push_back(Ends[i]);
  return marks;
}

// A time window to draw.
struct TWindow {
  int64_t Start, Span;
};

std::vector<std::string> Starting(const std::vector<std::string>& Calls, const std::string& Prefix) {
  std::vector<std::string> out;
  for (const auto& c : Calls)
    if (c.rfind(Prefix, 0) == 0) out.push_back(c);
  return out;
}

std::vector<std::string> Draw(TWaveForm& Trace, int Width, int64_t Span, int64_t Start, bool Skip,
                              const TDragPreview* Drag = nullptr) {
  TRecordingCanvas canvas(Width, Trace.Height);
  TTraceRenderer r;
  r.SkipDense = Skip;
  r.Render(Trace, canvas, Span, Start, Drag);
  return canvas.Calls;
}

}  // namespace

TEST(ColumnMap, FirstTimeOfIsTheEarliestTimeOfEachColumn) {
  struct Case {
    int Width;
    int64_t Start, Span;
  } cases[] = {{1600, 0, 1'000'000'000'000}, {1600, -123'456, 7}, {97, 5, 1'000'003},
               {1, 0, 1}, {1600, 0, 1}, {1600, 1'000, 3'600'000'000'000'000'000}};
  for (const auto& c : cases) {
    const TColumnMap map(c.Width, c.Start, c.Span);
    for (int col = 1; col <= c.Width; col += 1 + c.Width / 50) {
      const int64_t t = map.FirstTimeOf(col);
      EXPECT_GE(map.TimeToX(t), col) << c.Width << " " << c.Span << " col " << col;
      EXPECT_LT(map.TimeToX(t - 1), col) << c.Width << " " << c.Span << " col " << col;
    }
  }
}

TEST(ColumnMap, ClampsAndKeepsEarlyEdgesJustLeftOfThePicture) {
  const TColumnMap map(100, 1'000, 1'000);
  EXPECT_EQ(map.TimeToX(0), 0);
  EXPECT_EQ(map.TimeToX(1'000), 0);
  EXPECT_EQ(map.TimeToX(1'500), 50);
  EXPECT_EQ(map.TimeToX(2'000), 100);
  EXPECT_EQ(map.StartX(995), 0);  // -0.5 columns truncates toward zero
  EXPECT_EQ(map.StartX(950), -5);
  EXPECT_EQ(map.StartX(0), -10);
  EXPECT_EQ(map.StartX(5'000), 100);
}

// Passing over the runs under one pixel must not change a single drawing call.
TEST(TraceRenderer, SkippingDenseRunsDrawsExactlyWhatTheFullScanDraws) {
  TWaveFormList list;
  const std::vector<int64_t> ends = MixedRuns(60'000, 7);
  const int64_t last = ends.back();
  TWaveForm* signal = Signal(list, ends);
  TWaveForm* bus = LiteralBus(list, ends);
  const TWindow windows[] = {
      {0, last},                        // the whole capture
      {0, last + last / 3},             // data ends inside the window
      {-last / 4, last},                // zoomed out past the start
      {last / 2, 1'000'000},            // 1 us
      {last / 2 + 17, 1'000},           // 1 ns
      {last / 3, 1},                    // 1 ps
      {last + 5, 1'000},                // after all data
      {0, 3'600'000'000'000'000},       // one hour
      {ends[1000] - 3, 2'000'000'000},  // starts just before an edge
  };
  for (TWaveForm* trace : {signal, bus}) {
    for (int width : {1600, 333, 7}) {
      for (const auto& w : windows) {
        trace->Data->SourcesChanged = false;
        EXPECT_EQ(Draw(*trace, width, w.Span, w.Start, true), Draw(*trace, width, w.Span, w.Start, false))
            << (trace == bus ? "bus" : "signal") << " width " << width << " start " << w.Start << " span " << w.Span;
      }
    }
  }
}

// Marks carry the pen over whole stretches of narrow runs without reading
// them; the picture must not change by a single drawing call.
TEST(TraceRenderer, MarkedRunsDrawExactlyWhatTheRunsDraw) {
  TWaveFormList list;
  const std::vector<int64_t> ends = LongBursts(1'000'000, 11);
  const int64_t last = ends.back();
  TWaveForm* plain = Signal(list, ends);
  TWaveForm* marked = Signal(list, ends);
  marked->Data->RunEnds.SetMarks(MarksOf(ends));
  ASSERT_NE(marked->Data->RunEnds.Marks(), nullptr);
  const TWindow windows[] = {
      {0, last},                          // the whole capture
      {-last / 3, 2 * last},              // past both ends
      {last / 3, last / 50},              // columns of about a stride's runs
      {last / 2, last / 500},             // columns of fewer runs than a stride
      {ends[300'000] - 7, 40'000'000},    // starts inside a burst
      {ends[TRunMarks::Stride * 20], 1},  // one picosecond on a mark
  };
  for (int width : {1600, 333, 7})
    for (const auto& w : windows)
      EXPECT_EQ(Draw(*marked, width, w.Span, w.Start, true), Draw(*plain, width, w.Span, w.Start, true))
          << "width " << width << " start " << w.Start << " span " << w.Span;
  // The marks are what the picture of the whole capture came from: wrong ones
  // show.
  auto wrong = MarksOf(ends);
  for (int64_t& t : wrong->Ends) t = std::max<int64_t>(t - last / 7, 0);
  marked->Data->RunEnds.SetMarks(wrong);
  EXPECT_NE(Draw(*marked, 1600, last, 0, true), Draw(*plain, 1600, last, 0, true));
}

TEST(TraceRenderer, SkippingStopsAtTheRunsOfAnEditDrag) {
  TWaveFormList list;
  const std::vector<int64_t> ends = MixedRuns(20'000, 11);
  TWaveForm* signal = Signal(list, ends);
  TDragPreview drag;
  drag.Dragging = true;
  drag.EdgeDrag = true;
  drag.InsertMode = true;
  drag.RangeStart = drag.RangeEnd = drag.DragOrigTime = ends[9'000];
  drag.DragTime = ends[9'000] + 5'000'000;
  const int64_t span = ends.back();
  EXPECT_EQ(Draw(*signal, 800, span, 0, true, &drag), Draw(*signal, 800, span, 0, false, &drag));
}

TEST(TraceRenderer, DenseTransitionsBecomeOneGrayBlockBetweenTheLevelLines) {
  // Low until 100, then 1000 transitions 1 ps apart, then high to 300 and low to 400.
  std::vector<int64_t> ends{100};
  for (int i = 1; i <= 1000; ++i) ends.push_back(100 + i * 100 / 1000);
  ends.push_back(300);
  ends.push_back(400);
  // Run 1001, ending at 300, is odd: high.
  TWaveFormList list;
  TWaveForm* t = Signal(list, ends);
  const auto calls = Draw(*t, 400, 400, 0, true);
  const std::string blue = std::to_string(0xFF0000);
  const auto gray = Starting(calls, "fill");
  // One block from the burst's first column to its last, from HighY to LowY.
  ASSERT_EQ(gray.size(), 1u);
  EXPECT_EQ(gray[0], "fill 100 6 200 33 " + std::to_string(0x808080));
  // The step out of the burst: at column 200 up to the high line, along it to 300.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "line 200 6 300 6 " + blue), calls.end());
  // The last run reaches the window's end and is drawn to the right edge.
  EXPECT_EQ(calls.back(), "line 300 32 400 32 " + blue);
}

TEST(TraceRenderer, SignalCornerCases) {
  TWaveFormList list;
  const std::string blue = std::to_string(0xFF0000);
  {
    SCOPED_TRACE("the only run ends before the window");
    TWaveForm* t = Signal(list, {50});
    EXPECT_EQ(Draw(*t, 100, 100, 100, true).size(), 2u);  // background and separator
  }
  {
    SCOPED_TRACE("data ends in the middle: nothing after the last end");
    TWaveForm* t = Signal(list, {20, 50});
    const auto calls = Draw(*t, 100, 100, 0, true);
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[2], "line 0 32 0 32 " + blue);
    EXPECT_EQ(calls[3], "line 0 32 20 32 " + blue);
    EXPECT_EQ(calls[4], "line 20 32 20 6 " + blue);
    EXPECT_EQ(calls[5], "line 20 6 50 6 " + blue);
  }
  {
    SCOPED_TRACE("a run reaching past the window is drawn to the right edge");
    TWaveForm* t = Signal(list, {20, 500});
    const auto calls = Draw(*t, 100, 100, 0, true);
    EXPECT_EQ(calls.back(), "line 20 6 100 6 " + blue);
  }
  {
    SCOPED_TRACE("an edge left of the window starts just outside the picture");
    TWaveForm* t = Signal(list, {20, 5000});
    const auto calls = Draw(*t, 100, 100, 1000, true);
    EXPECT_EQ(calls[2], "line -10 6 -10 6 " + blue);
  }
  {
    SCOPED_TRACE("a selection after all data is still drawn");
    TWaveForm* t = Signal(list, {20});
    t->SetSelection(true, 1'050, 1'080);
    const auto calls = Draw(*t, 100, 100, 1'000, true);
    EXPECT_EQ(calls.back(), "select 50 5 80 34");
  }
}

TEST(TraceRenderer, HiddenTraceShowsOnlyTheCentredWord) {
  TWaveFormList list;
  TWaveForm* t = Signal(list, {10, 20, 30});
  t->Visible = false;
  t->SetSelection(true, 0, 30);
  const auto calls = Draw(*t, 100, 40, 0, true);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2], "text Hidden 32 13 " + std::to_string(0xFFFFFF));  // (100-36)/2, (40-13)/2
}

TEST(TraceRenderer, BusLabelsAppearOnlyWhereTheyFit) {
  struct Case {
    int64_t FirstEnd;  // segment 0 spans 0..FirstEnd columns
    uint32_t Value;    // "1E240" is 30 pixels wide
    bool Labelled;
    int LabelX;
  } cases[] = {
      {20, 0x1E240, false, 0},  // 20 pixels, 30-pixel label: hexagon only
      {37, 0x1E240, true, 4},   // 30 < 37 - 6: centred at 37 div 2 - 15 + 1
      {60, 0x1E240, true, 16},
      {60, 0xFFFFFFFF, false, 0},  // idle: a line along the middle, no hexagon
  };
  for (const auto& c : cases) {
    TWaveFormList list;
    TWaveForm* bus = LiteralBus(list, {c.FirstEnd, 1000});
    bus->Data->BusValues = {c.Value, 1};
    bus->Data->SourcesChanged = false;
    const auto calls = Draw(*bus, 100, 100, 0, true);
    const auto labels = Starting(calls, "text");
    const auto hexagons = Starting(calls, "polygon");
    const bool idle = c.Value == 0xFFFFFFFF;
    EXPECT_EQ(hexagons.size(), idle ? 0u : 1u) << c.FirstEnd;
    // The open segment reaching past the window carries "1".
    const std::string first = "text 1E240 ";
    const bool found = std::any_of(labels.begin(), labels.end(), [&](const auto& s) { return s.rfind(first, 0) == 0; });
    EXPECT_EQ(found, c.Labelled) << c.FirstEnd;
    if (c.Labelled) {
      EXPECT_NE(std::find(labels.begin(), labels.end(), first + std::to_string(c.LabelX) + " 13 " + std::to_string(0xFFFFFF)),
                labels.end())
          << c.FirstEnd;
    }
  }
}

TEST(TraceRenderer, BusIsDecodedBeforeDrawingWhenItsSourcesChanged) {
  TWaveFormList list;
  THexDecoder* decoder = nullptr;
  TWaveForm* bus = LiteralBus(list, {10, 20}, &decoder);
  bus->Data->SourcesChanged = true;
  Draw(*bus, 100, 100, 0, true);
  EXPECT_EQ(decoder->Decodes, 1);
  Draw(*bus, 100, 100, 0, true);
  EXPECT_EQ(decoder->Decodes, 1);
}

TEST(TraceRenderer, AnalogBusTouchesBothLevelLines) {
  TWaveFormList list;
  TWaveForm* bus = list.AddBusTrace();
  bus->BusDisplay = 2;
  bus->Data->MaxBusValue = 255;
  bus->Data->RunEnds = {25, 50, 75};
  bus->Data->BusValues = {0, 255, 0};
  const auto calls = Draw(*bus, 100, 100, 0, true);
  const std::string blue = std::to_string(0xFF0000);
  const std::vector<std::string> lines(calls.begin() + 2, calls.end());
  const std::vector<std::string> expected{"line 0 32 25 32 " + blue, "line 25 32 50 6 " + blue,
                                          "line 50 6 75 32 " + blue};
  EXPECT_EQ(lines, expected);
}

// The lines of a drawing as the pixels they cover (both ends included), the
// other calls as they are.
struct TRaster {
  std::set<std::pair<int, int>> Pixels;
  std::vector<std::string> Others;
  bool operator==(const TRaster&) const = default;
};

TRaster Rasterize(const std::vector<std::string>& Calls, int Width, int Height) {
  TRaster r;
  for (const std::string& c : Calls) {
    if (c.rfind("line ", 0) != 0) {
      r.Others.push_back(c);
      continue;
    }
    int x0, y0, x1, y1;
    std::sscanf(c.c_str(), "line %d %d %d %d", &x0, &y0, &x1, &y1);
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    for (int err = dx + dy;;) {
      if (x0 >= 0 && x0 < Width && y0 >= 0 && y0 < Height) r.Pixels.insert({x0, y0});
      if (x0 == x1 && y0 == y1) break;
      const int e2 = 2 * err;
      if (e2 >= dy) err += dy, x0 += sx;
      if (e2 <= dx) err += dx, y0 += sy;
    }
  }
  return r;
}

// A column that many runs end in gets one stroke over the span of their values
// instead of a stroke per run: the pixels are the same.
TEST(TraceRenderer, AnalogBusColumnsOfManyRunsCoverTheSamePixels) {
  TWaveFormList list;
  TWaveForm* bus = list.AddBusTrace();
  bus->BusDisplay = 2;
  bus->Data->RunEnds = MixedRuns(40'000, 11);
  std::mt19937 rng(3);
  for (size_t i = 0; i < bus->Data->RunEnds.size(); ++i) bus->Data->BusValues.push_back(rng() % 256);
  bus->Data->BusValues.resize(bus->Data->RunEnds.size() - 7);  // the last runs read as 0
  bus->Data->MaxBusValue = 255;
  const int64_t last = bus->Data->RunEnds.back();
  TDragPreview drag;
  drag.Dragging = true;
  drag.RangeStart = bus->Data->RunEnds[20'000];
  drag.RangeEnd = bus->Data->RunEnds[20'400];
  drag.DragTime = drag.RangeStart + 5;
  drag.DragY = 10;
  for (int width : {1600, 97}) {
    for (int64_t span : {last, last / 50, int64_t{20'000}})
      for (const TDragPreview* d : {static_cast<const TDragPreview*>(nullptr), static_cast<const TDragPreview*>(&drag)}) {
        bus->Data->SourcesChanged = false;
        const auto skipping = Draw(*bus, width, span, last / 3, true, d);
        const auto full = Draw(*bus, width, span, last / 3, false, d);
        EXPECT_EQ(Rasterize(skipping, width, bus->Height), Rasterize(full, width, bus->Height))
            << "width " << width << " span " << span << (d ? " dragging" : "");
        if (span == last && !d) {
          EXPECT_LT(skipping.size(), full.size() / 10);
        }
      }
  }
}

TEST(TraceRenderer, ZeroSpanDrawsOnlyTheBackground) {
  TWaveFormList list;
  TWaveForm* t = Signal(list, {10, 20});
  EXPECT_EQ(Draw(*t, 100, 0, 0, true).size(), 2u);
}
