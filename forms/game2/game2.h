// The title window: the caption on black between two zigzag lines of frame squares that
// change colour every half second, and the button that opens the race window.
#pragma once

#include <array>

#include "vcl/vcl.h"

// The colour cycle keeps its state in a published control, not in a plain member: Timer1Timer
// reads the index from edtsuji, paints, and writes the next one back, so changing that text
// changes the next colour.
class TForm1 : public vcl::TForm {
 public:
  // Leaves the global Form1 alone; setting it is up to the code that creates the window.
  explicit TForm1(vcl::TComponent* Owner);
  static constexpr std::string_view kClassName = "TForm1";
  std::string_view ClassName() const override { return kClassName; }

  // Not a frame square: FrameSquares starts at Panel2, so the timer does not recolour this one.
  VCL_PUBLISHED(TPanel, Panel1);
  VCL_PUBLISHED(TLabel, Label1);
  VCL_PUBLISHED(TButton, Button1);
  // Panel2 to Panel63 are the 62 squares; adding or removing one also means changing the list in
  // FrameSquares and its array size.
  VCL_PUBLISHED(TPanel, Panel2);
  VCL_PUBLISHED(TPanel, Panel3);
  VCL_PUBLISHED(TPanel, Panel4);
  VCL_PUBLISHED(TPanel, Panel5);
  VCL_PUBLISHED(TPanel, Panel6);
  VCL_PUBLISHED(TPanel, Panel7);
  VCL_PUBLISHED(TPanel, Panel8);
  VCL_PUBLISHED(TPanel, Panel9);
  VCL_PUBLISHED(TPanel, Panel10);
  VCL_PUBLISHED(TPanel, Panel11);
  VCL_PUBLISHED(TPanel, Panel12);
  VCL_PUBLISHED(TPanel, Panel13);
  VCL_PUBLISHED(TPanel, Panel14);
  VCL_PUBLISHED(TPanel, Panel15);
  VCL_PUBLISHED(TPanel, Panel16);
  VCL_PUBLISHED(TPanel, Panel17);
  VCL_PUBLISHED(TPanel, Panel18);
  VCL_PUBLISHED(TPanel, Panel19);
  VCL_PUBLISHED(TPanel, Panel20);
  VCL_PUBLISHED(TPanel, Panel21);
  VCL_PUBLISHED(TPanel, Panel22);
  VCL_PUBLISHED(TPanel, Panel23);
  VCL_PUBLISHED(TPanel, Panel24);
  VCL_PUBLISHED(TPanel, Panel25);
  VCL_PUBLISHED(TPanel, Panel26);
  VCL_PUBLISHED(TPanel, Panel27);
  VCL_PUBLISHED(TPanel, Panel28);
  VCL_PUBLISHED(TPanel, Panel29);
  VCL_PUBLISHED(TPanel, Panel30);
  VCL_PUBLISHED(TPanel, Panel31);
  VCL_PUBLISHED(TPanel, Panel32);
  VCL_PUBLISHED(TPanel, Panel33);
  VCL_PUBLISHED(TPanel, Panel34);
  VCL_PUBLISHED(TPanel, Panel35);
  VCL_PUBLISHED(TPanel, Panel36);
  VCL_PUBLISHED(TPanel, Panel37);
  VCL_PUBLISHED(TPanel, Panel38);
  VCL_PUBLISHED(TPanel, Panel39);
  VCL_PUBLISHED(TPanel, Panel40);
  VCL_PUBLISHED(TPanel, Panel41);
  VCL_PUBLISHED(TPanel, Panel42);
  VCL_PUBLISHED(TPanel, Panel43);
  VCL_PUBLISHED(TPanel, Panel44);
  VCL_PUBLISHED(TPanel, Panel45);
  VCL_PUBLISHED(TPanel, Panel46);
  VCL_PUBLISHED(TPanel, Panel47);
  VCL_PUBLISHED(TPanel, Panel48);
  VCL_PUBLISHED(TPanel, Panel49);
  VCL_PUBLISHED(TPanel, Panel50);
  VCL_PUBLISHED(TPanel, Panel51);
  VCL_PUBLISHED(TPanel, Panel52);
  VCL_PUBLISHED(TPanel, Panel53);
  VCL_PUBLISHED(TPanel, Panel54);
  VCL_PUBLISHED(TPanel, Panel55);
  VCL_PUBLISHED(TPanel, Panel56);
  VCL_PUBLISHED(TPanel, Panel57);
  VCL_PUBLISHED(TPanel, Panel58);
  VCL_PUBLISHED(TPanel, Panel59);
  VCL_PUBLISHED(TPanel, Panel60);
  VCL_PUBLISHED(TPanel, Panel61);
  VCL_PUBLISHED(TPanel, Panel62);
  VCL_PUBLISHED(TPanel, Panel63);
  // Holds the index for the coming tick: once blue (1) is painted it reads 2. It must stay a
  // number, as StrToInt parses it on each tick.
  VCL_PUBLISHED(TEdit, edtsuji);  // frame colour index, 1 to 7
  // Seven ticks make a full colour cycle, 3.5 seconds at half a second each.
  VCL_PUBLISHED(TTimer, Timer1);

  void Timer1Timer(vcl::TObject* Sender);
  // Neither hides this window nor stops Timer1; frmMain must already point to a window.
  void Button1Click(vcl::TObject* Sender);

 private:
  // The 62 frame squares in the order they are recoloured.
  std::array<vcl::TPanel*, 62> FrameSquares() const;
};

// Null until it is assigned.
extern TForm1* Form1;
