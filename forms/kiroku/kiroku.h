// The record window: the heading, the date of the run and the distance reached, in one of
// three result labels chosen by its number of digits, and the way back to the race window.
#pragma once

#include "vcl/vcl.h"

class Tfrmkiroku : public vcl::TForm {
 public:
  explicit Tfrmkiroku(vcl::TComponent* Owner);
  static constexpr std::string_view kClassName = "Tfrmkiroku";
  std::string_view ClassName() const override { return kClassName; }

  VCL_PUBLISHED(TPanel, dodai);
  VCL_PUBLISHED(TLabel, lblbun);      // the heading
  VCL_PUBLISHED(TLabel, lblkiroku);   // a result of one or two digits
  VCL_PUBLISHED(TLabel, lblhiduke);   // the date, mm/dd
  VCL_PUBLISHED(TLabel, lblsanketa);  // a result of three digits
  VCL_PUBLISHED(TLabel, lblyonketa);  // a result of four digits or more
  VCL_PUBLISHED(TButton, btnmodoru);  // "戻る"

  void btnmodoruClick(vcl::TObject* Sender);
};

extern Tfrmkiroku* frmkiroku;
