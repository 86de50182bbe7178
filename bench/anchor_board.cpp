// The bare Qt anchor for the pace, as lean as a plain Qt game board gets: one window with 40
// child widgets, all recoloured by one 50 ms timer (state change, update(), each paints
// itself, opaque: nothing of the window is painted under it). Together they change what the
// race window's repaint changes in the centre-star mode at that pace: bench/pace.py's
// "pixels a repaint paints" row shows the two side by side (the game's median was 36073).
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <array>
#include <vector>

#include "bench/anchor_log.h"

namespace {

class Square : public QWidget {
 public:
  explicit Square(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }
  void SetColor(QColor color) {
    color_ = color;
    update();
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override { QPainter(this).fillRect(rect(), color_); }

 private:
  QColor color_ = Qt::black;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("anchor board"));
  window.setFixedSize(407, 466);  // the race window's client size
  std::vector<Square*> squares;
  for (int i = 0; i < 40; ++i) {
    auto* square = new Square(&window);
    square->setGeometry(10 + (i % 8) * 48, 10 + (i / 8) * 88, 45, 20);  // 40 x 900 pixels
    squares.push_back(square);
  }
  anchor::Log log(window);
  const std::array<QColor, 4> colors{Qt::red, Qt::yellow, Qt::blue, Qt::green};
  constexpr int kInterval = 50;
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  std::int64_t due = 0;
  long step = 0;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    const std::int64_t start = anchor::MonotonicNanos();
    due += std::int64_t{kInterval} * 1'000'000;
    if (start - due > std::int64_t{kInterval} * 1'000'000) {
      due = start;  // a stall: Qt does not catch up either
    }
    ++step;
    for (std::size_t i = 0; i < squares.size(); ++i) {
      squares[i]->SetColor(colors[(i + static_cast<std::size_t>(step)) % colors.size()]);
    }
    log.Tick("anchor.board", kInterval, due, start);
  });
  window.show();
  log.Shown(window);
  due = anchor::MonotonicNanos();
  timer.start(kInterval);
  return QApplication::exec();
}
