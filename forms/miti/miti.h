// The race window: the road with its lane marks and edges, the "×" obstacles, the "●"
// items and the star, the control bar with the distance and the three buttons, the six
// timers that drive a run, and the hidden edits that hold the game's counters.
#pragma once

#include <array>
#include <string>

#include "vcl/vcl.h"

class TfrmMain : public vcl::TForm {
 public:
  explicit TfrmMain(vcl::TComponent* Owner);
  static constexpr std::string_view kClassName = "TfrmMain";
  std::string_view ClassName() const override { return kClassName; }

  VCL_PUBLISHED(TPanel, dodai);  // the road
  VCL_PUBLISHED(TPanel, btn);    // the control bar

  // Lane marks: four groups of dashes shown in turn.
  VCL_PUBLISHED(TPanel, Prain1);
  VCL_PUBLISHED(TPanel, Prain2);
  VCL_PUBLISHED(TPanel, Prain3);
  VCL_PUBLISHED(TPanel, Prain4);
  VCL_PUBLISHED(TPanel, Prain5);
  VCL_PUBLISHED(TPanel, Prain11);
  VCL_PUBLISHED(TPanel, Prain22);
  VCL_PUBLISHED(TPanel, Prain33);
  VCL_PUBLISHED(TPanel, Prain44);
  VCL_PUBLISHED(TPanel, Prain55);
  VCL_PUBLISHED(TPanel, Prain111);
  VCL_PUBLISHED(TPanel, Prain222);
  VCL_PUBLISHED(TPanel, Prain333);
  VCL_PUBLISHED(TPanel, Prain444);
  VCL_PUBLISHED(TPanel, Prain555);
  VCL_PUBLISHED(TPanel, Prain1111);
  VCL_PUBLISHED(TPanel, Prain2222);
  VCL_PUBLISHED(TPanel, Prain3333);
  VCL_PUBLISHED(TPanel, Prain4444);

  // Road edges: hasi1..hasi13 down the left side, hasi14..hasi26 down the right.
  VCL_PUBLISHED(TPanel, hasi1);
  VCL_PUBLISHED(TPanel, hasi2);
  VCL_PUBLISHED(TPanel, hasi3);
  VCL_PUBLISHED(TPanel, hasi4);
  VCL_PUBLISHED(TPanel, hasi5);
  VCL_PUBLISHED(TPanel, hasi6);
  VCL_PUBLISHED(TPanel, hasi7);
  VCL_PUBLISHED(TPanel, hasi8);
  VCL_PUBLISHED(TPanel, hasi9);
  VCL_PUBLISHED(TPanel, hasi10);
  VCL_PUBLISHED(TPanel, hasi11);
  VCL_PUBLISHED(TPanel, hasi12);
  VCL_PUBLISHED(TPanel, hasi13);
  VCL_PUBLISHED(TPanel, hasi14);
  VCL_PUBLISHED(TPanel, hasi15);
  VCL_PUBLISHED(TPanel, hasi16);
  VCL_PUBLISHED(TPanel, hasi17);
  VCL_PUBLISHED(TPanel, hasi18);
  VCL_PUBLISHED(TPanel, hasi19);
  VCL_PUBLISHED(TPanel, hasi20);
  VCL_PUBLISHED(TPanel, hasi21);
  VCL_PUBLISHED(TPanel, hasi22);
  VCL_PUBLISHED(TPanel, hasi23);
  VCL_PUBLISHED(TPanel, hasi24);
  VCL_PUBLISHED(TPanel, hasi25);
  VCL_PUBLISHED(TPanel, hasi26);

  // Obstacles: teki down the left lane, batu down the right, numbered from the top.
  VCL_PUBLISHED(TPanel, teki1);
  VCL_PUBLISHED(TPanel, teki2);
  VCL_PUBLISHED(TPanel, teki3);
  VCL_PUBLISHED(TPanel, teki4);
  VCL_PUBLISHED(TPanel, teki5);
  VCL_PUBLISHED(TPanel, teki6);
  VCL_PUBLISHED(TPanel, teki7);
  VCL_PUBLISHED(TPanel, teki8);
  VCL_PUBLISHED(TPanel, teki9);
  VCL_PUBLISHED(TPanel, teki10);
  VCL_PUBLISHED(TPanel, teki11);
  VCL_PUBLISHED(TPanel, teki12);
  VCL_PUBLISHED(TPanel, teki13);
  VCL_PUBLISHED(TPanel, batu1);
  VCL_PUBLISHED(TPanel, batu2);
  VCL_PUBLISHED(TPanel, batu3);
  VCL_PUBLISHED(TPanel, batu4);
  VCL_PUBLISHED(TPanel, batu5);
  VCL_PUBLISHED(TPanel, batu6);
  VCL_PUBLISHED(TPanel, batu7);
  VCL_PUBLISHED(TPanel, batu8);
  VCL_PUBLISHED(TPanel, batu9);
  VCL_PUBLISHED(TPanel, batu10);
  VCL_PUBLISHED(TPanel, batu11);
  VCL_PUBLISHED(TPanel, batu12);
  VCL_PUBLISHED(TPanel, batu13);

  // Items: maru1..maru9 down the right lane, maru111..maru999 down the left.
  VCL_PUBLISHED(TPanel, maru1);
  VCL_PUBLISHED(TPanel, maru2);
  VCL_PUBLISHED(TPanel, maru3);
  VCL_PUBLISHED(TPanel, maru4);
  VCL_PUBLISHED(TPanel, maru5);
  VCL_PUBLISHED(TPanel, maru6);
  VCL_PUBLISHED(TPanel, maru7);
  VCL_PUBLISHED(TPanel, maru8);
  VCL_PUBLISHED(TPanel, maru9);
  VCL_PUBLISHED(TPanel, maru111);
  VCL_PUBLISHED(TPanel, maru222);
  VCL_PUBLISHED(TPanel, maru333);
  VCL_PUBLISHED(TPanel, maru444);
  VCL_PUBLISHED(TPanel, maru555);
  VCL_PUBLISHED(TPanel, maru666);
  VCL_PUBLISHED(TPanel, maru777);
  VCL_PUBLISHED(TPanel, maru888);
  VCL_PUBLISHED(TPanel, maru999);

  // The star: hosi1 in the left lane, hosi2 in the right, hosi3 in the middle.
  VCL_PUBLISHED(TPanel, hosi1);
  VCL_PUBLISHED(TPanel, hosi2);
  VCL_PUBLISHED(TPanel, hosi3);

  // State edits, each holding one counter as decimal text.
  VCL_PUBLISHED(TEdit, edtmiti);    // lane-mark phase, 1 to 4
  VCL_PUBLISHED(TEdit, edthasi);    // edge phase, 1 or 2
  VCL_PUBLISHED(TEdit, edtteki);    // obstacle step, 1 to 14 (0 after a run ends)
  VCL_PUBLISHED(TEdit, edtkaisu1);  // obstacle phase, 100 to 103
  VCL_PUBLISHED(TEdit, edtmaru);    // item step, 1 to 10
  VCL_PUBLISHED(TEdit, edtkaisu2);  // item phase, 100 to 103
  VCL_PUBLISHED(TEdit, edtcolor);   // star colour index, 1 to 7
  VCL_PUBLISHED(TEdit, edtura);     // lane-press balance, any integer

  // Control bar.
  VCL_PUBLISHED(TLabel, lblmetru);  // the distance
  VCL_PUBLISHED(TLabel, point1);    // the "＋１０" after a catch
  VCL_PUBLISHED(TButton, Button1);  // "←"
  VCL_PUBLISHED(TButton, Button2);  // "→"
  VCL_PUBLISHED(TButton, btnstart);

  VCL_PUBLISHED(TTimer, Tmiti);   // lane marks
  VCL_PUBLISHED(TTimer, Thasi);   // road edges
  VCL_PUBLISHED(TTimer, Tbatu);   // obstacles and collisions
  VCL_PUBLISHED(TTimer, Tsukoa);  // distance and speed ramp
  VCL_PUBLISHED(TTimer, Tmaru);   // items and star growth
  VCL_PUBLISHED(TTimer, Tcolor);  // star colour cycle

  void btnstartClick(vcl::TObject* Sender);
  void Button1Click(vcl::TObject* Sender);
  void Button2Click(vcl::TObject* Sender);
  void TsukoaTimer(vcl::TObject* Sender);
  void TmitiTimer(vcl::TObject* Sender);
  void ThasiTimer(vcl::TObject* Sender);
  void TbatuTimer(vcl::TObject* Sender);
  void TmaruTimer(vcl::TObject* Sender);
  void TcolorTimer(vcl::TObject* Sender);

  // hasi1..hasi26: the left column top to bottom, then the right column.
  std::array<vcl::TPanel*, 26> EdgePanels() const;

 private:
  // The end of a run, from the tick of the collision: `digits` and `date` were taken at
  // its start.
  void EndRun(int digits, const std::string& date);
  // A "●" caught on row 6, with the inputs read at the start of the item tick.
  void Catch(vcl::TPanel* rowSix, int distance, int sizeLeft, int sizeRight);
};

extern TfrmMain* frmMain;
