#include "tests/forms/game_fixture.h"

#include <ctime>
#include <variant>

#include "app/startup.h"

namespace veltora::testing {
namespace {

std::string ValueText(const vcl::PropertyValue& value) {
  struct {
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    std::string operator()(vcl::TColor c) const { return vcl::ColorToString(c); }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(vcl::TFontStyles s) const { return std::to_string(s.bits); }
  } visitor;
  return std::visit(visitor, value);
}

const char* PropertyName(vcl::PropertyId id) {
  switch (id) {
    case vcl::PropertyId::Visible:
      return "Visible";
    case vcl::PropertyId::Enabled:
      return "Enabled";
    case vcl::PropertyId::Color:
      return "Color";
    case vcl::PropertyId::Caption:
      return "Caption";
    case vcl::PropertyId::Text:
      return "Text";
    case vcl::PropertyId::FontSize:
      return "Font.Size";
    case vcl::PropertyId::FontColor:
      return "Font.Color";
    case vcl::PropertyId::Interval:
      return "Interval";
    default:
      return "other";
  }
}

}  // namespace

std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute,
                                                int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

Snapshot TakeSnapshot() {
  Snapshot out;
  for (const auto& form : vcl::Application->Forms()) {
    out[form->Name + ".Visible"] = form->Visible ? "true" : "false";
    for (const auto& component : form->Components()) {
      for (const vcl::PublishedProperty& property : component->PublishedProperties().All()) {
        if (property.read) {
          out[form->Name + "." + component->Name + "." + property.name] =
              ValueText(property.read(*component));
        }
      }
    }
  }
  return out;
}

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

void RecordingBackend::PropertyChanged(vcl::TComponent& component, vcl::PropertyId id) {
  if (!recording) {
    return;
  }
  const vcl::TForm* form = component.OwnerForm();
  if (form == &component) {
    writes.push_back(form->Name + "." + PropertyName(id));
  } else {
    writes.push_back((form != nullptr ? form->Name : std::string("?")) + "." + component.Name +
                     "." + PropertyName(id));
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
  for (int i = 1; i <= 9; ++i) {
    names.push_back("maru" + std::to_string(i * 111));
  }
  return VisibleOf(names);
}

}  // namespace veltora::testing
