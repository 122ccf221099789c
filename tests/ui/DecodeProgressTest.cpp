#include <gtest/gtest.h>

#include <QProgressDialog>
#include <QTimer>
#include <chrono>
#include <thread>

#include "ui/PageFixture.h"

namespace {

// A decoder that takes its time: one item per source run, after a pause.
class TSlowDecoder : public TBusDecoder {
public:
  int Millis = 0;
  void Decode() override {
    std::this_thread::sleep_for(std::chrono::milliseconds(Millis));
    TWaveFormData& bus = *Owner->Data;
    bus.RunEnds = Owner->Data->Sources[0]->Data->RunEnds;
    bus.BusValues.assign(bus.RunEnds.size(), 7);
    bus.SourcesChanged = false;
  }
};

TWaveForm* SlowBus(TPageFixture& F, int Millis) {
  TWaveForm* bus = F.Page.Doc.Traces.AddBusTrace();
  auto d = std::make_unique<TSlowDecoder>();
  d->Owner = bus;
  d->Millis = Millis;
  bus->Decoder = std::move(d);
  bus->Data->Sources = {F.Page.Doc.Traces[0]};
  return bus;
}

// A Refresh that takes longer than half a second shows its progress and keeps
// the page from repainting the buses while they are written; a short one
// shows nothing.
TEST(DecodeProgress, ALongDecodeShowsProgress) {
  for (int millis : {900, 100}) {
    TPageFixture f(2);
    SlowBus(f, millis);
    SlowBus(f, millis);
    bool seen = false, updatesOff = false;
    QTimer probe;
    probe.setInterval(50);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QProgressDialog*>(w) && w->isVisible()) seen = true;
      if (!f.Page.window()->updatesEnabled()) updatesOff = true;
      // A request to close the window waits until the buses are written.
      f.Page.window()->close();
      EXPECT_TRUE(f.Page.window()->isVisible());
    });
    probe.start();
    f.Page.Doc.Refresh();
    probe.stop();
    EXPECT_EQ(seen, millis > 500) << millis;
    EXPECT_TRUE(updatesOff) << millis;
    EXPECT_TRUE(f.Page.window()->updatesEnabled());
    for (int i = 2; i < 4; ++i) {
      EXPECT_FALSE(f.Page.Doc.Traces[i]->Data->SourcesChanged);
      EXPECT_EQ(f.Page.Doc.Traces[i]->Data->RunCount(), 2);
    }
  }
}

}  // namespace
