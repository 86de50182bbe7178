/*
 * Starts the whole program on a recording backend and gives the window tests two ways to see what
 * an action did. Snapshots read the published properties of the application's forms before and
 * after, and their difference gives the net changes. Peers attached when a form is created log
 * change notices in order while recording is on, with message boxes placed among them. The
 * constructor sets the backend's callbacks first and then runs the program, so the windows are
 * there when a test body begins.
 */
#include "tests/forms/game_fixture.h"

#include <ctime>
#include <memory>

#include "app/startup.h"

namespace veltora::testing {
namespace {

class RecordingPeer : public vcl::ComponentPeer {
 public:
  RecordingPeer(RecordingBackend& backend, const vcl::TComponent& component)
      : backend_(backend), component_(&component) {}

  void Sync(const vcl::PropertyBase& changed) override {
    if (!backend_.recording || component_ == nullptr) {
      return;
    }
    const vcl::TForm* form = component_->OwnerForm();
    // Describe gives null for a property that the class does not publish. Such a write is logged
    // as "other", so it still takes its place in an ordered list.
    const vcl::PublishedProperty* property = component_->Class().Describe(*component_, changed);
    std::string name = property != nullptr ? property->name : "other";
    if (form == component_) {
      // A form publishes no Visible to its layout; the dump names it all the same.
      if (changed.Is(form->Visible)) {
        name = "Visible";
      }
      backend_.writes.push_back(form->Name + "." + name);
    } else {
      backend_.writes.push_back((form != nullptr ? form->Name : std::string("?")) + "." +
                                component_->Name + "." + name);
    }
  }
  void Detach() override { component_ = nullptr; }

 private:
  RecordingBackend& backend_;
  const vcl::TComponent* component_;
};

}  // namespace

std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute,
                                                int second) {
  std::tm local{};
  // std::tm counts years from 1900 and months from 0, so July 2024 is stored as 124 and 6.
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // A negative flag lets mktime work out daylight saving for the date, so the hour stays the
  // wall-clock hour asked for.
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

Snapshot TakeSnapshot() {
  Snapshot out;
  for (const auto& form : vcl::Application->Forms()) {
    out[form->Name + ".Visible"] = form->Visible ? "true" : "false";
    for (const auto& component : form->Components()) {
      for (const vcl::PublishedProperty& property : component->Class().Properties()) {
        if (property.Readable()) {
          out[form->Name + "." + component->Name + "." + property.name] =
              property.DumpText(*component);
        }
      }
    }
  }
  return out;
}

// Walks `after` alone, so a new key is reported but one that vanished is not. A value changed and
// then put back leaves no trace here; WritesOf shows both writes.
Snapshot Changed(const Snapshot& before, const Snapshot& after) {
  Snapshot out;
  for (const auto& [key, value] : after) {
    const auto old = before.find(key);
    if (old == before.end() || old->second != value) {
      out[key] = value;
    }
  }
  return out;
}

void RecordingBackend::FormCreated(vcl::TForm& form) {
  form.SetPeer(std::make_unique<RecordingPeer>(*this, form));
  for (const auto& component : form.Components()) {
    component->SetPeer(std::make_unique<RecordingPeer>(*this, *component));
  }
}

GameTest::GameTest() : GameTest(LocalTime(2024, 7, 4, 12, 0, 0)) {}

GameTest::GameTest(std::chrono::system_clock::time_point start) : backend(start), app(backend) {
  backend.onRun = [] {};
  backend.onMessageBox = [this](const std::string& text) {
    boxes.push_back(text);
    if (backend.recording) {
      backend.writes.push_back("box:" + text);
    }
    if (insideBox) {
      insideBox();
    }
  };
  backend.onException = [this](const std::string& message) { errorBoxes.push_back(message); };
  EXPECT_EQ(RunGame(), 0);
  EXPECT_EQ(app.ErrorCount(), 0);
}

bool GameTest::Click(vcl::TButton* button) {
  vcl::TForm* form = button->OwnerForm();
  if (!form->Visible || !button->Visible || !app.OpenMessageBoxes().empty()) {
    return false;
  }
  app.BringToFront(*form);
  button->Click();
  return true;
}

void GameTest::Tick(vcl::TTimer* timer) {
  app.Dispatch([timer] { timer->OnTimer(timer); });
}

void GameTest::OpenRace() {
  ASSERT_TRUE(Click(Form1->Button1));
  ASSERT_EQ(app.FrontForm(), frmMain);
}

Snapshot GameTest::ChangesOf(const std::function<void()>& action) {
  const Snapshot before = TakeSnapshot();
  action();
  return Changed(before, TakeSnapshot());
}

std::vector<std::string> GameTest::WritesOf(const std::function<void()>& action) {
  backend.writes.clear();
  backend.recording = true;
  action();
  backend.recording = false;
  return backend.writes;
}

// The empty difference shows that the action left no lasting write behind. The error count must
// rise by exactly one, and the message must arrive in errorBoxes while the number of ordinary
// boxes stays the same.
void GameTest::ExpectRejected(const std::function<void()>& action, const std::string& badText) {
  const int errorsBefore = app.ErrorCount();
  const std::size_t boxesBefore = boxes.size();
  EXPECT_EQ(ChangesOf(action), Snapshot{});
  EXPECT_EQ(app.ErrorCount(), errorsBefore + 1);
  ASSERT_FALSE(errorBoxes.empty());
  EXPECT_EQ(errorBoxes.back(), "'" + badText + "' is not a valid integer value");
  EXPECT_EQ(boxes.size(), boxesBefore);
}

std::vector<std::string> GameTest::VisibleOf(const std::vector<std::string>& names) const {
  std::vector<std::string> out;
  for (const std::string& name : names) {
    // The cast of a null or non-control result is null, so a misspelt name is left out as if it
    // were hidden.
    const auto* control = dynamic_cast<const vcl::TControl*>(frmMain->FindComponent(name));
    if (control != nullptr && control->Visible) {
      out.push_back(name);
    }
  }
  return out;
}

std::vector<std::string> GameTest::VisibleObstacles() const {
  std::vector<std::string> names;
  for (int i = 1; i <= 13; ++i) {
    names.push_back("teki" + std::to_string(i));
  }
  for (int i = 1; i <= 13; ++i) {
    names.push_back("batu" + std::to_string(i));
  }
  return VisibleOf(names);
}

std::vector<std::string> GameTest::VisibleItems() const {
  std::vector<std::string> names;
  for (int i = 1; i <= 9; ++i) {
    names.push_back("maru" + std::to_string(i));
  }
  // Multiples of 111 give maru111 to maru999. VisibleOf keeps the order of the names, and the
  // tests compare whole lists.
  for (int i = 1; i <= 9; ++i) {
    names.push_back("maru" + std::to_string(i * 111));
  }
  return VisibleOf(names);
}

}  // namespace veltora::testing
