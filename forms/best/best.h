// The best-runs window, outside the game's three: the ten best runs of every kept game
// (distance, date and time, duration) and the button that watches the selected one. The
// program fills the list and says what watching is; the window itself knows no files.
#pragma once

#include <functional>

#include "vcl/vcl.h"

class Tfrmbest : public vcl::TForm {
 public:
  explicit Tfrmbest(vcl::TComponent* Owner);
  static constexpr std::string_view kClassName = "Tfrmbest";
  std::string_view ClassName() const override { return kClassName; }

  VCL_PUBLISHED(TPanel, dodai);
  VCL_PUBLISHED(TLabel, lblbun);     // the heading
  VCL_PUBLISHED(TLabel, lblmidasi);  // the columns' names
  VCL_PUBLISHED(TListBox, lstkiroku);
  VCL_PUBLISHED(TButton, btnmiru);  // "見る"

  void btnmiruClick(vcl::TObject* Sender);

  // Watches the run on line `index` of the list.
  std::function<void(int index)> OnWatch;
};
