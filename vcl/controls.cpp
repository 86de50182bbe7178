#include "vcl/controls.h"

#include "vcl/application.h"
#include "vcl/property_table.h"

namespace vcl {
namespace {

const std::vector<std::pair<std::string, int>> kAlignNames{
    {"alNone", static_cast<int>(TAlign::alNone)},
    {"alTop", static_cast<int>(TAlign::alTop)},
    {"alBottom", static_cast<int>(TAlign::alBottom)},
    {"alLeft", static_cast<int>(TAlign::alLeft)},
    {"alRight", static_cast<int>(TAlign::alRight)},
    {"alClient", static_cast<int>(TAlign::alClient)},
};

// What every visual control publishes.
const PropertyTable& ControlProperties() {
  static const PropertyTable table = [] {
    PropertyTable t;
    t.Integer("Left", &TControl::Left)
        .Integer("Top", &TControl::Top)
        .Integer("Width", &TControl::Width)
        .Integer("Height", &TControl::Height)
        .Boolean("Visible", &TControl::Visible)
        .Field("Align", PropertyType::Enumeration, &TControl::Align, kAlignNames)
        .Field("TabOrder", PropertyType::Integer, &TControl::TabOrder)
        .Field("TabStop", PropertyType::Boolean, &TControl::TabStop);
    return t;
  }();
  return table;
}

}  // namespace

TPanel::TPanel(TForm* form) : TControl(form) {}
TLabel::TLabel(TForm* form) : TControl(form) {}
TButton::TButton(TForm* form) : TControl(form) {
  TabStop = true;
}
TEdit::TEdit(TForm* form) : TControl(form) {
  TabStop = true;
}

const PropertyTable& TPanel::Properties() {
  static const PropertyTable table = [] {
    PropertyTable t = PropertyTable::Extending(ControlProperties());
    t.Text("Caption", &TPanel::Caption)
        .Color("Color", &TPanel::Color)
        .Field("ParentBackground", PropertyType::Boolean, &TPanel::ParentBackground)
        .Field("ParentFont", PropertyType::Boolean, &TPanel::ParentFont)
        .Font();
    return t;
  }();
  return table;
}

const PropertyTable& TLabel::Properties() {
  static const PropertyTable table = [] {
    PropertyTable t = PropertyTable::Extending(ControlProperties());
    t.Text("Caption", &TLabel::Caption)
        .Color("Color", &TLabel::Color)
        .Boolean("AutoSize", &TLabel::AutoSize)
        .Boolean("Transparent", &TLabel::Transparent)
        .Field("ParentColor", PropertyType::Boolean, &TLabel::ParentColor)
        .Field("ParentFont", PropertyType::Boolean, &TLabel::ParentFont)
        .Font();
    return t;
  }();
  return table;
}

const PropertyTable& TButton::Properties() {
  static const PropertyTable table = [] {
    PropertyTable t = PropertyTable::Extending(ControlProperties());
    t.Text("Caption", &TButton::Caption)
        .Field("ParentFont", PropertyType::Boolean, &TButton::ParentFont)
        .Event("OnClick", &TButton::OnClick)
        .Font();
    return t;
  }();
  return table;
}

const PropertyTable& TEdit::Properties() {
  static const PropertyTable table = [] {
    PropertyTable t = PropertyTable::Extending(ControlProperties());
    t.Text("Text", &TEdit::Text);
    return t;
  }();
  return table;
}

void TButton::Click() {
  if (!OnClick) {
    return;
  }
  if (Application != nullptr) {
    Application->Dispatch([this] { OnClick(this); });
  } else {
    OnClick(this);
  }
}

}  // namespace vcl
