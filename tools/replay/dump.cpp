/*
 * Splits a dump into a part done once and a part done each time. The constructor collects and
 * sorts the keys, and Text walks them in that order and reads the current values. The entries hold
 * pointers to the forms and `app_` is a reference, so the application and its forms must outlive
 * the StateDump.
 */
#include "tools/replay/dump.h"

#include <algorithm>
#include <utility>

namespace veltora::replay {

StateDump::StateDump(const vcl::TApplication& app) : app_(app) {
  entries_.push_back({"app.errors=", Source::Errors, nullptr, {}});
  entries_.push_back({"app.front=", Source::Front, nullptr, {}});
  entries_.push_back({"app.modal=", Source::Modal, nullptr, {}});
  for (const auto& form : app.Forms()) {
    entries_.push_back({form->Name + ".Visible=", Source::FormVisible, form.get(), {}});
    for (const auto& component : form->Components()) {
      for (const vcl::PublishedProperty& property : component->Class().Properties()) {
        if (property.Dumped()) {
          std::string head = form->Name + "." + component->Name + ".";
          head.append(property.name).push_back('=');
          entries_.push_back(
              {std::move(head), Source::Property, nullptr, property.readerFor(*component)});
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
  // About 40 bytes a line is an estimate that saves reallocations; a longer dump still grows as
  // needed.
  out.reserve(entries_.size() * 40);
  for (const Entry& entry : entries_) {
    out.append(entry.head);
    switch (entry.source) {
      case Source::Errors:
        out.append(std::to_string(app_.ErrorCount()));
        break;
      case Source::Front:
        // Without a front form the value stays empty but the line is still written, so each dump
        // of one StateDump has the same keys.
        if (const vcl::TForm* front = app_.FrontForm()) {
          out.append(front->Name);
        }
        break;
      case Source::Modal:
        // `back()` needs a non-empty list; with no box open the value is empty.
        if (!app_.OpenMessageBoxes().empty()) {
          out.append(app_.OpenMessageBoxes().back());
        }
        break;
      case Source::FormVisible:
        out.append(entry.form->Visible ? "true" : "false");
        break;
      case Source::Property:
        out.append(entry.property());
        break;
    }
    out.push_back('\n');
  }
  return out;
}

// Collects and sorts the keys on every call; for repeated dumps keep one StateDump and call Text.
std::string DumpState(const vcl::TApplication& app, vcl::Millis now) {
  return StateDump(app).Text(now);
}

}  // namespace veltora::replay
