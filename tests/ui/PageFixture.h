#pragma once
// A page on the offscreen platform whose view is exactly ClientWidth pixels
// wide, holding Traces signals, with the whole capture in view.

#include <QApplication>
#include <QWheelEvent>
#include <utility>

#include "ui/UiTest.h"
#include "view/ui/Analyser.h"
#include "app/ui/AnlForm.h"

struct TPageFixture {
  TAnlForm Page;
  TAnalyser& View;
  TTimeBase& Tb;

  explicit TPageFixture(int Traces = 2, int ClientWidth = 1000, int Height = 400)
      : Page((TestApp(), nullptr)), View(*Page.View), Tb(Page.Doc.TimeBase) {
    Page.resize(ClientWidth + 400, Height);
    Page.show();
    QApplication::processEvents();
    // Grow the page until the view's client area is exactly ClientWidth wide.
    Page.resize(Page.width() + ClientWidth - View.ClientWidth(), Height);
    QApplication::processEvents();
    for (int i = 0; i < Traces; ++i) {
      TWaveForm* t = Page.Doc.AddSignal();
      t->Data->RunEnds = {1'000'000 * (i + 1), 10'000'000};
    }
    Page.Doc.Traces.EndTime = Page.Doc.Traces.ComputeEndTime();
    Page.Doc.ResetView();
    QApplication::processEvents();
  }

  void Window(int64_t Start, int64_t Span, int64_t Total = 10'000'000) {
    Tb.ViewStart = Start;
    Tb.ViewSpan = Span;
    Tb.TotalTime = Total;
  }
  std::pair<int64_t, int64_t> Window() const { return {Tb.ViewStart, Tb.ViewSpan}; }

  void Wheel(int Delta, int X) {
    QWheelEvent e(QPointF(X, 10), View.viewport()->mapToGlobal(QPointF(X, 10)), QPoint(), QPoint(0, Delta),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(View.viewport(), &e);
  }
};

