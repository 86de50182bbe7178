/*
 * Drives a complete run of the game for the tests that look at its windows. SetUpTestSuite has to
 * come first, because PlayGame builds its application on the shared backend. PlayGame queues the
 * body and hands control to the start-up, so the body runs from the event loop. There PixelAt and
 * CountInside each read a new Shot.
 */
#include "game_fixture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>

#include "app/desktop_identity.h"
#include "app/startup.h"
#include "vcl/qt/qt_backend.h"

vcl::qt::QtBackend* QtGame::backend = nullptr;

void QtGame::SetUpTestSuite() {
  if (backend != nullptr) {
    return;
  }
  // Must precede the backend, as Qt picks its platform when the application is created.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "veltora_qt_tests";
  static char* argv[] = {name, nullptr};
  // Kept to the end of the process: one QApplication serves every test.
  backend = new vcl::qt::QtBackend(argc, argv);
  veltora::ApplyDesktopIdentity();
}

int QtGame::PlayGame(const std::function<void()>& body) {
  vcl::TApplication application(*backend);
  // Capturing by reference is sound because RunGame below blocks until the game ends.
  QTimer::singleShot(0, [&body] {
    body();
    if (vcl::Application != nullptr && !vcl::Application->Terminated()) {
      vcl::Application->MainForm()->Close();
    }
  });
  return veltora::RunGame();
}

QImage QtGame::Shot(const vcl::TForm& form) {
  QWidget* window = vcl::qt::WidgetOf(form);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window)) << form.Name;
  QCoreApplication::processEvents();
  // What the window has painted, not a fresh rendering: a missed repaint shows here.
  return QGuiApplication::primaryScreen()->grabWindow(window->winId()).toImage();
}

QPoint QtGame::CentreOf(const vcl::TControl& control) {
  return vcl::qt::PlaceInWindow(control).center();
}

QColor QtGame::PixelAt(const vcl::TForm& form, QPoint at) {
  return Shot(form).pixelColor(at);
}

int QtGame::CountInside(const vcl::TForm& form, const vcl::TControl& control, QColor colour) {
  const QImage image = Shot(form);
  // Cutting to the image keeps pixelColor in range; a control wholly outside gives an empty
  // rectangle, whose bottom lies above its top, and so a count of 0.
  const QRect area = vcl::qt::PlaceInWindow(control).intersected(image.rect());
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (image.pixelColor(x, y) == colour) {
        ++count;
      }
    }
  }
  return count;
}

bool QtGame::WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  const bool reached = QTest::qWaitFor(done, timeoutMs);
  // Handles events that meeting the condition has queued, such as repaints.
  QCoreApplication::processEvents();
  return reached;
}

void QtGame::Click(const vcl::TButton& button) {
  QTest::mouseClick(vcl::qt::WidgetOf(button), Qt::LeftButton);
}
