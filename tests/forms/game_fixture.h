// The whole program on the headless backend, started as the real entry point starts it, with
// the helpers the window tests share: clicks, ticks, virtual time, and a record of what a
// handler wrote.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "forms/game2/game2.h"
#include "forms/kiroku/kiroku.h"
#include "forms/miti/miti.h"
#include "vcl/headless/headless_backend.h"
#include "vcl/vcl.h"

namespace veltora::testing {

// A local date and time, as Now() would give it.
std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute,
                                                int second);

// Every published property of every component of the three windows, and each window's
// Visible, by "FORM.CONTROL.PROP" (a window's own as "FORM.Visible"), in dump notation.
using Snapshot = std::map<std::string, std::string>;
Snapshot TakeSnapshot();
// The keys whose values differ, with their values in `after`.
Snapshot Changed(const Snapshot& before, const Snapshot& after);

// Logs every property write that changed a value, as "frmMain.hosi1.Visible": each component
// gets a peer that writes down its change notices.
class RecordingBackend : public vcl::headless::HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  void FormCreated(vcl::TForm& form) override;

  bool recording = false;
  std::vector<std::string> writes;
};

class GameTest : public ::testing::Test {
 protected:
  // 4 July 2024, 12:00 local time, at virtual time 0.
  GameTest();
  explicit GameTest(std::chrono::system_clock::time_point start);

  // A click as a player makes it: only on a shown window with no box open; the window comes
  // to the front first. False when the click could not be made.
  bool Click(vcl::TButton* button);
  // One tick of the timer's OnTimer, through the application's exception guard, without
  // moving the clock.
  void Tick(vcl::TTimer* timer);
  void Wait(vcl::Millis ms) { backend.Wait(ms); }

  // "ゲームスタート": the race window in front.
  void OpenRace();
  // The values that `action` changed, over all three windows.
  Snapshot ChangesOf(const std::function<void()>& action);
  // The property writes that `action` made, in order; a message box shows as "box:TEXT".
  std::vector<std::string> WritesOf(const std::function<void()>& action);
  // `action` raises the conversion error for `badText`, is counted and reported, and
  // changes nothing at all.
  void ExpectRejected(const std::function<void()>& action, const std::string& badText);

  // The names of the visible controls among `names` of the race window.
  std::vector<std::string> VisibleOf(const std::vector<std::string>& names) const;
  // The visible "×" and "●" panels of the race window.
  std::vector<std::string> VisibleObstacles() const;
  std::vector<std::string> VisibleItems() const;

  RecordingBackend backend;
  vcl::TApplication app;
  std::vector<std::string> boxes;       // texts of the message boxes shown, in order
  std::function<void()> insideBox;      // runs while a box is open; return = OK
  std::vector<std::string> errorBoxes;  // messages reported by the application
};

}  // namespace veltora::testing
