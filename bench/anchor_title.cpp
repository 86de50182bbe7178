// The bare Qt anchor for start-up and memory: one window of the title's size with one
// Japanese label, nothing else.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include "bench/anchor_log.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("anchor title"));
  window.setFixedSize(410, 394);  // the title window's client size
  QLabel label(QStringLiteral("ゲームスタート"), &window);
  label.move(120, 320);
  anchor::Log log(window);
  window.show();
  log.Shown(window);
  return QApplication::exec();
}
