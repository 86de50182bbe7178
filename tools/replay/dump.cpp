#include "tools/replay/dump.h"

#include <algorithm>
#include <array>
#include <utility>

#include "vcl/controls.h"
#include "vcl/timer.h"

namespace veltora::replay {
namespace {

using namespace std::string_view_literals;

constexpr std::array kPanelKeys{"Caption"sv, "Color"sv, "Font.Color"sv, "Font.Size"sv, "Visible"sv};
constexpr std::array kLabelKeys{"Caption"sv, "Font.Color"sv, "Font.Size"sv, "Visible"sv};
constexpr std::array kButtonKeys{"Caption"sv, "Font.Color"sv, "Font.Size"sv, "Visible"sv};
constexpr std::array kEditKeys{"Text"sv, "Visible"sv};
constexpr std::array kTimerKeys{"Enabled"sv, "Interval"sv};

}  // namespace

std::span<const std::string_view> DumpedProperties(std::string_view className) {
  if (className == vcl::TPanel::kClassName) {
    return kPanelKeys;
  }
  if (className == vcl::TLabel::kClassName) {
    return kLabelKeys;
  }
  if (className == vcl::TButton::kClassName) {
    return kButtonKeys;
  }
  if (className == vcl::TEdit::kClassName) {
    return kEditKeys;
  }
  if (className == vcl::TTimer::kClassName) {
    return kTimerKeys;
  }
  return {};
}

std::string FormatValue(vcl::PropertyType type, const vcl::PropertyValue& value) {
  switch (type) {
    case vcl::PropertyType::Boolean:
      return std::get<bool>(value) ? "true" : "false";
    case vcl::PropertyType::Integer:
    case vcl::PropertyType::Cardinal:
      return std::to_string(std::get<std::int64_t>(value));
    case vcl::PropertyType::Color:
      return vcl::ColorToString(std::get<vcl::TColor>(value));
    case vcl::PropertyType::Text:
      return std::get<std::string>(value);
    default:
      return {};
  }
}

StateDump::StateDump(const vcl::TApplication& app) : app_(app) {
  entries_.push_back({"app.errors=", Source::Errors, nullptr, nullptr});
  entries_.push_back({"app.front=", Source::Front, nullptr, nullptr});
  entries_.push_back({"app.modal=", Source::Modal, nullptr, nullptr});
  for (const auto& form : app.Forms()) {
    entries_.push_back({form->Name + ".Visible=", Source::FormVisible, form.get(), nullptr});
    for (const auto& component : form->Components()) {
      const vcl::PropertyTable& table = component->PublishedProperties();
      for (std::string_view key : DumpedProperties(component->ClassName())) {
        if (const vcl::PublishedProperty* property = table.Find(key)) {
          std::string head = form->Name + "." + component->Name + ".";
          head.append(key).push_back('=');
          entries_.push_back({std::move(head), Source::Property, component.get(), property});
        }
      }
    }
  }
  // Two lines differ first inside their keys or at the "=" that ends the shorter key, never
  // in a value, so ordering "KEY=" orders the lines. std::string compares unsigned bytes.
  std::sort(entries_.begin(), entries_.end(),
            [](const Entry& a, const Entry& b) { return a.head < b.head; });
}

std::string StateDump::Text(vcl::Millis now) const {
  std::string out = "--- t=" + std::to_string(now) + "\n";
  out.reserve(entries_.size() * 40);
  for (const Entry& entry : entries_) {
    out.append(entry.head);
    switch (entry.source) {
      case Source::Errors:
        out.append(std::to_string(app_.ErrorCount()));
        break;
      case Source::Front:
        if (const vcl::TForm* front = app_.FrontForm()) {
          out.append(front->Name);
        }
        break;
      case Source::Modal:
        if (!app_.OpenMessageBoxes().empty()) {
          out.append(app_.OpenMessageBoxes().back());
        }
        break;
      case Source::FormVisible:
        out.append(static_cast<const vcl::TForm*>(entry.component)->Visible ? "true" : "false");
        break;
      case Source::Property:
        out.append(FormatValue(entry.property->type, entry.property->read(*entry.component)));
        break;
    }
    out.push_back('\n');
  }
  return out;
}

std::string DumpState(const vcl::TApplication& app, vcl::Millis now) {
  return StateDump(app).Text(now);
}

}  // namespace veltora::replay
