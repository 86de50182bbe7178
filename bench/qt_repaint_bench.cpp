// From a tick's property writes to the end of the repaint they cause, in the Qt front end
// offscreen: the busiest race tick (26 edge panels), the title tick (62 squares), and
// painting the whole window for comparison.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include "forms/game2/game2.h"
#include "forms/kiroku/kiroku.h"
#include "forms/miti/miti.h"
#include "vcl/qt/qt_backend.h"
#include "vcl/vcl.h"

using namespace vcl;

namespace {

// Counts the paint events a widget receives: the repaint is over when it has been painted.
// A panel or label without a widget of its own is watched through the widget that draws it.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
  long Count() const { return count_; }

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++count_;
    }
    return false;
  }

 private:
  long count_ = 0;
};

// The game as the start-up builds it, both windows shown, the title's own timer stopped so
// that only the measured writes paint. Kept for the whole process.
void OpenTheGame() {
  static bool open = false;
  if (open) {
    return;
  }
  open = true;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "veltora-qt-bench";
  static char* argv[] = {name, nullptr};
  auto* backend = new qt::QtBackend(argc, argv);
  auto* application = new TApplication(*backend);
  application->Initialize();
  application->MainFormOnTaskBar = true;
  application->CreateForm(Form1);
  application->CreateForm(frmMain);
  application->CreateForm(frmkiroku);
  Form1->Show();
  frmMain->Show();
  Form1->Timer1->Enabled = false;
  for (int i = 0; i < 20; ++i) {
    QCoreApplication::processEvents();
  }
}

void RepaintDone(const PaintWatch& watch, long before) {
  while (watch.Count() == before) {
    QCoreApplication::processEvents();
  }
}

// ThasiTimer in the second edge stage: every tick recolours all 26 edge panels.
void BM_ThasiTickToRepaint(benchmark::State& state) {
  OpenTheGame();
  frmMain->lblmetru->Caption = "450";
  const PaintWatch last(qt::PainterOf(*frmMain->hasi26));
  for (auto _ : state) {
    const long before = last.Count();
    frmMain->ThasiTimer(nullptr);
    RepaintDone(last, before);
  }
  state.SetItemsProcessed(state.iterations() * 26);
}
BENCHMARK(BM_ThasiTickToRepaint)->Unit(benchmark::kMicrosecond);

// Timer1Timer: the 62 frame squares of the title take the next colour.
void BM_TitleTickToRepaint(benchmark::State& state) {
  OpenTheGame();
  const PaintWatch last(qt::PainterOf(*Form1->Panel63));
  for (auto _ : state) {
    const long before = last.Count();
    Form1->Timer1Timer(nullptr);
    RepaintDone(last, before);
  }
  state.SetItemsProcessed(state.iterations() * 62);
}
BENCHMARK(BM_TitleTickToRepaint)->Unit(benchmark::kMicrosecond);

// TsukoaTimer: the distance label grows by a digit now and then and repaints its text.
void BM_TsukoaTickToRepaint(benchmark::State& state) {
  OpenTheGame();
  frmMain->lblmetru->Caption = "0";
  const PaintWatch label(qt::PainterOf(*frmMain->lblmetru));
  for (auto _ : state) {
    const long before = label.Count();
    frmMain->TsukoaTimer(nullptr);
    RepaintDone(label, before);
  }
}
BENCHMARK(BM_TsukoaTickToRepaint)->Unit(benchmark::kMicrosecond);

// The 26 writes alone: change notices and marking their areas dirty, no painting.
void BM_ThasiTickWritesOnly(benchmark::State& state) {
  OpenTheGame();
  frmMain->lblmetru->Caption = "450";
  for (auto _ : state) {
    frmMain->ThasiTimer(nullptr);
  }
  QCoreApplication::processEvents();
}
BENCHMARK(BM_ThasiTickWritesOnly)->Unit(benchmark::kMicrosecond);

// For comparison: painting the whole race window once (into a pixmap).
void BM_WholeRaceWindowPaint(benchmark::State& state) {
  OpenTheGame();
  QWidget* window = qt::WidgetOf(*frmMain);
  for (auto _ : state) {
    benchmark::DoNotOptimize(window->grab());
  }
}
BENCHMARK(BM_WholeRaceWindowPaint)->Unit(benchmark::kMicrosecond);

}  // namespace
