// Runs the game offscreen through its real start-up, with the test's body inside the
// game's own message loop, and reads back what the windows show.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <functional>

#include "vcl/vcl.h"

namespace vcl::qt {
class QtBackend;
}

class QtGame : public ::testing::Test {
 protected:
  static void SetUpTestSuite();

  // Starts the game; `body` runs once the title window is up. Afterwards the title window
  // is closed if the body has not ended the program. Returns what the start-up returns.
  static int PlayGame(const std::function<void()>& body);

  // The window's client area as it is on the screen now.
  static QImage Shot(const vcl::TForm& form);
  // Where the centre of a control lies in its window's client area.
  static QPoint CentreOf(const vcl::TControl& control);
  static QColor PixelAt(const vcl::TForm& form, QPoint at);
  // Pixels of exactly this colour within the control's rectangle, as the window shows it.
  static int CountInside(const vcl::TForm& form, const vcl::TControl& control, QColor colour);

  // Lets the event loop run until `done`; a generous limit, as these check what happens,
  // not how fast.
  static bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000);
  // A left click in the middle of the button, as the mouse gives it.
  static void Click(const vcl::TButton& button);

  static vcl::qt::QtBackend* backend;
};
