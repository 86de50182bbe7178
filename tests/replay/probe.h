// A small window of the tests' own: timers and buttons that leave a trace of every event in
// the edit `log` ("A@100 B@100"), so that a dump shows what ran and when.
#pragma once

#include <string>

#include "vcl/vcl.h"

class TProbe : public vcl::TForm {
 public:
  explicit TProbe(vcl::TComponent* Owner);
  static constexpr std::string_view kClassName = "TProbe";
  std::string_view ClassName() const override { return kClassName; }

  VCL_PUBLISHED(TEdit, log);
  // What tA's tick does besides logging: "disableB", "enableC" or "intervalB50".
  VCL_PUBLISHED(TEdit, action);
  // Read with StrToInt after a box closes, so a text that is not a number raises there.
  VCL_PUBLISHED(TEdit, after);
  VCL_PUBLISHED(TButton, btnbox);
  VCL_PUBLISHED(TButton, btnhidden);
  VCL_PUBLISHED(TButton, btndate);
  VCL_PUBLISHED(TTimer, tA);
  VCL_PUBLISHED(TTimer, tB);
  VCL_PUBLISHED(TTimer, tC);
  VCL_PUBLISHED(TTimer, tbox);

  void btnboxClick(vcl::TObject* Sender);
  void btnhiddenClick(vcl::TObject* Sender);
  void btndateClick(vcl::TObject* Sender);
  void tATimer(vcl::TObject* Sender);
  void tBTimer(vcl::TObject* Sender);
  void tCTimer(vcl::TObject* Sender);
  void tboxTimer(vcl::TObject* Sender);

 private:
  void Log(const std::string& entry);
};

extern TProbe* Probe;

// Creates the probe as the main form and runs the application, as the game's start-up does.
int ProbeStartUp();
