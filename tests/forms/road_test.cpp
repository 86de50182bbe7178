// The moving road: the lane-mark groups of the centre line and the flickering edges.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "tests/forms/game_fixture.h"

namespace veltora::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives the two road timers, Tmiti for the lane marks and Thasi for the edges, and checks which
// panels they write, in what order and with what result. Both handlers take their phase from the
// text of an edit box and write the next one back, so a test can set any state by assigning text
// before a tick. The lane marks depend on the phase alone, while the edges also depend on the
// distance in lblmetru. WritesOf is used where order matters, ChangesOf where the outcome is
// enough.
const std::vector<std::string> kGroup1{"Prain1", "Prain2", "Prain3", "Prain4", "Prain5"};
const std::vector<std::string> kGroup11{"Prain11", "Prain22", "Prain33", "Prain44", "Prain55"};
const std::vector<std::string> kGroup111{"Prain111", "Prain222", "Prain333", "Prain444",
                                         "Prain555"};
const std::vector<std::string> kGroup1111{"Prain1111", "Prain2222", "Prain3333", "Prain4444"};

// The order within a group is kept, because the tests compare the visible names with a group as a
// whole vector.
std::vector<std::string> AllLaneMarks() {
  std::vector<std::string> all;
  for (const auto* group : {&kGroup1, &kGroup11, &kGroup111, &kGroup1111}) {
    all.insert(all.end(), group->begin(), group->end());
  }
  return all;
}

std::vector<std::string> Writes(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& name : names) {
    out.push_back("frmMain." + name + ".Visible");
  }
  return out;
}

// The box starts at phase 1, whose tick hides kGroup11 and shows kGroup1111. The hidden group was
// not visible to begin with, so it does not appear among the changes.
TEST_F(GameTest, LaneMarksFirstTickShowsTheGroupAtForty) {
  const Snapshot changes = ChangesOf([&] { Tick(frmMain->Tmiti); });
  EXPECT_EQ(changes, (Snapshot{{"frmMain.Prain1111.Visible", "true"},
                               {"frmMain.Prain2222.Visible", "true"},
                               {"frmMain.Prain3333.Visible", "true"},
                               {"frmMain.Prain4444.Visible", "true"},
                               {"frmMain.edtmiti.Text", "2"}}));
}

// Five ticks for four phases: the fifth must show kGroup1111 again with phase 2, just as the first
// did.
TEST_F(GameTest, LaneMarksCycleThroughTheFourGroupsAndBack) {
  const std::vector<std::vector<std::string>> shown{kGroup1111, kGroup111, kGroup1, kGroup11,
                                                    kGroup1111};
  const std::vector<std::string> phases{"2", "3", "4", "1", "2"};
  for (std::size_t tick = 0; tick < shown.size(); ++tick) {
    Tick(frmMain->Tmiti);
    EXPECT_EQ(VisibleOf(AllLaneMarks()), shown[tick]) << "tick " << tick + 1;
    EXPECT_EQ(frmMain->edtmiti->Text.get(), phases[tick]) << "tick " << tick + 1;
  }
}

// Each row hides its group panel by panel, then shows the next in the same order.
TEST_F(GameTest, LaneMarksHideThenShowInTheOrderOfTheGroups) {
  struct Row {
    const char* phase;
    const std::vector<std::string>* hidden;
    const std::vector<std::string>* shown;
    const char* written;
  };
  // Phases 1, 2 and 3 have their own pair of groups, and the other values here act on the pair of
  // phase 4. Of those, 4 goes back to 1 while the rest count on, so -3 becomes -2 and 9 becomes
  // 10. The largest int stays as it is.
  for (const Row& row :
       {Row{"1", &kGroup11, &kGroup1111, "2"}, Row{"2", &kGroup1111, &kGroup111, "3"},
        Row{"3", &kGroup111, &kGroup1, "4"}, Row{"4", &kGroup1, &kGroup11, "1"},
        Row{"0", &kGroup1, &kGroup11, "1"}, Row{"9", &kGroup1, &kGroup11, "10"},
        Row{"-3", &kGroup1, &kGroup11, "-2"},
        Row{"2147483647", &kGroup1, &kGroup11, "2147483647"}}) {
    // Puts the panels in the opposite state first, since a write that leaves a value unchanged is
    // not in the expected list.
    for (const std::string& name : *row.hidden) {
      dynamic_cast<vcl::TPanel*>(frmMain->FindComponent(name))->Visible = true;
    }
    for (const std::string& name : *row.shown) {
      dynamic_cast<vcl::TPanel*>(frmMain->FindComponent(name))->Visible = false;
    }
    frmMain->edtmiti->Text = row.phase;
    std::vector<std::string> expected = Writes(*row.hidden);
    const std::vector<std::string> shownWrites = Writes(*row.shown);
    expected.insert(expected.end(), shownWrites.begin(), shownWrites.end());
    // At 2147483647 the text does not change, so no write to the box is expected.
    if (std::string(row.phase) != row.written) {
      expected.push_back("frmMain.edtmiti.Text");
    }
    EXPECT_EQ(WritesOf([&] { Tick(frmMain->Tmiti); }), expected) << "phase " << row.phase;
    EXPECT_EQ(frmMain->edtmiti->Text.get(), row.written) << "phase " << row.phase;
  }
  EXPECT_EQ(app.ErrorCount(), 0);
}

TEST_F(GameTest, LaneMarksRejectAPhaseThatIsNoNumber) {
  frmMain->Prain1->Visible = true;
  frmMain->edtmiti->Text = "one";
  ExpectRejected([&] { Tick(frmMain->Tmiti); }, "one");
}

TEST_F(GameTest, LaneMarksStayWhereTheyAreThroughAPauseAndGoOn) {
  OpenRace();
  ASSERT_TRUE(Click(frmMain->btnstart));
  Wait(1000);  // two lane-mark ticks
  ASSERT_TRUE(Click(frmMain->btnstart));
  EXPECT_EQ(VisibleOf(AllLaneMarks()), kGroup111);
  // Six ticks' worth of time at one tick per 500 ms, yet group and phase must hold. The single
  // tick after the resume then acts on phase 3 and shows kGroup1.
  Wait(3000);
  EXPECT_EQ(VisibleOf(AllLaneMarks()), kGroup111);
  EXPECT_EQ(frmMain->edtmiti->Text.get(), "3");
  ASSERT_TRUE(Click(frmMain->btnstart));
  Wait(500);
  EXPECT_EQ(VisibleOf(AllLaneMarks()), kGroup1);
}

// The edges: the distance and phase read, the colours of the odd and even rows, the road.
struct EdgeCase {
  const char* distance;
  const char* phase;
  vcl::TColor odd;  // clWhite: left as it was
  vcl::TColor even;
  vcl::TColor road;
  const char* written;
};

class RoadEdgeTest : public GameTest, public ::testing::WithParamInterface<EdgeCase> {
 protected:
  // Index 0 is hasi1, so the position in the vector is one less than the number in the name.
  std::vector<vcl::TPanel*> Edges() const {
    std::vector<vcl::TPanel*> edges;
    for (int i = 1; i <= 26; ++i) {
      edges.push_back(
          dynamic_cast<vcl::TPanel*>(frmMain->FindComponent("hasi" + std::to_string(i))));
    }
    return edges;
  }
};

TEST_P(RoadEdgeTest, PaintsTheStagesPairForThePhase) {
  const EdgeCase& c = GetParam();
  for (vcl::TPanel* edge : Edges()) {
    edge->Color = vcl::clWhite;  // every write of a colour then shows
  }
  frmMain->lblmetru->Caption = c.distance;
  frmMain->edthasi->Text = c.phase;
  // The expected order is the edges from hasi1 to hasi26, then the road, then the phase. A part
  // that the case leaves unchanged drops out of the list.
  const auto writes = WritesOf([&] { Tick(frmMain->Thasi); });
  std::vector<std::string> expected;
  if (c.odd != vcl::clWhite) {
    for (int i = 1; i <= 26; ++i) {
      expected.push_back("frmMain.hasi" + std::to_string(i) + ".Color");
    }
  }
  if (c.road != vcl::clGray) {
    expected.push_back("frmMain.dodai.Color");
  }
  if (std::string(c.phase) != c.written) {
    expected.push_back("frmMain.edthasi.Text");
  }
  EXPECT_EQ(writes, expected);
  const auto edges = Edges();
  for (std::size_t i = 0; i < edges.size(); ++i) {
    // With i from 0, hasi1 and hasi14 (i = 0 and 13) are both row 1, and hasi13 (i = 12) is row
    // 13.
    const std::size_t row = i % 13 + 1;
    EXPECT_EQ(edges[i]->Color.get(), row % 2 == 1 ? c.odd : c.even) << edges[i]->Name;
  }
  EXPECT_EQ(frmMain->dodai->Color.get(), c.road);
  EXPECT_EQ(frmMain->edthasi->Text.get(), c.written);
  EXPECT_EQ(app.ErrorCount(), 0);
}

using vcl::clAqua;
using vcl::clBlack;
using vcl::clGray;
using vcl::clGreen;
using vcl::clLime;
using vcl::clMoneyGreen;
using vcl::clNavy;
using vcl::clOlive;
using vcl::clSkyBlue;
using vcl::clTeal;
using vcl::clWhite;

// The distances sit on both sides of the limits 300, 600, 1000 and 1500, and a negative one counts
// as the first stage. Phase 2 swaps the odd and even colours of phase 1. The road turns black in
// the stage from 1000 to 1499, and there with phase 1 but not with phase 2 or 3.
INSTANTIATE_TEST_SUITE_P(
    Stages, RoadEdgeTest,
    ::testing::Values(EdgeCase{"0", "1", clSkyBlue, clMoneyGreen, clGray, "2"},
                      EdgeCase{"0", "2", clMoneyGreen, clSkyBlue, clGray, "1"},
                      EdgeCase{"-5", "1", clSkyBlue, clMoneyGreen, clGray, "2"},
                      EdgeCase{"299", "1", clSkyBlue, clMoneyGreen, clGray, "2"},
                      EdgeCase{"300", "1", clOlive, clTeal, clGray, "2"},
                      EdgeCase{"599", "2", clTeal, clOlive, clGray, "1"},
                      EdgeCase{"600", "1", clGreen, clNavy, clGray, "2"},
                      EdgeCase{"999", "2", clNavy, clGreen, clGray, "1"},
                      EdgeCase{"1000", "2", clAqua, clLime, clGray, "1"},
                      EdgeCase{"1000", "1", clLime, clAqua, clBlack, "2"},
                      EdgeCase{"1499", "1", clLime, clAqua, clBlack, "2"},
                      EdgeCase{"1500", "1", clWhite, clWhite, clGray, "2"},
                      EdgeCase{"1500", "2", clWhite, clWhite, clGray, "1"},
                      EdgeCase{"2147483647", "1", clWhite, clWhite, clGray, "2"},
                      // A phase outside 1 and 2 paints as phase 2 and only counts on.
                      EdgeCase{"0", "0", clMoneyGreen, clSkyBlue, clGray, "1"},
                      EdgeCase{"1200", "3", clAqua, clLime, clGray, "4"},
                      EdgeCase{"0", "-1", clMoneyGreen, clSkyBlue, clGray, "0"},
                      EdgeCase{"0", "2147483647", clMoneyGreen, clSkyBlue, clGray, "2147483647"}),
    [](const auto& testInfo) {
      std::string name =
          std::string("Distance") + testInfo.param.distance + "Phase" + testInfo.param.phase;
      // A test name cannot hold a minus sign, so distance -5 with phase 1 becomes
      // Distancem5Phase1. The pairs of distance and phase must stay distinct, or two tests would
      // share a name.
      for (char& ch : name) {
        if (ch == '-') {
          ch = 'm';
        }
      }
      return name;
    });

TEST_F(GameTest, RoadEdgesRejectADistanceOrPhaseThatIsNoNumber) {
  frmMain->lblmetru->Caption = "12a";
  ExpectRejected([&] { Tick(frmMain->Thasi); }, "12a");
  // A valid distance again, so that the phase is what gets rejected this time; "1.0" is not
  // accepted as a whole number.
  frmMain->lblmetru->Caption = "1000";
  frmMain->edthasi->Text = "1.0";
  ExpectRejected([&] { Tick(frmMain->Thasi); }, "1.0");
}

TEST_F(GameTest, RoadStaysBlackOncePaintedAndNoEdgeIsRepaintedFrom1500) {
  // The first tick runs at phase 1, the one that paints the road black at this distance, and
  // leaves phase 2 behind.
  frmMain->lblmetru->Caption = "1000";
  Tick(frmMain->Thasi);
  EXPECT_EQ(frmMain->dodai->Color.get(), clBlack);
  frmMain->lblmetru->Caption = "1500";
  // The phase goes from 2 to 1, 2 and 1 again. Any repainted edge or road would add an entry to
  // the snapshot, which must hold the phase alone.
  const Snapshot flips = ChangesOf([&] {
    Tick(frmMain->Thasi);
    Tick(frmMain->Thasi);
    Tick(frmMain->Thasi);
  });
  EXPECT_EQ(flips, (Snapshot{{"frmMain.edthasi.Text", "1"}}));
  EXPECT_EQ(frmMain->hasi1->Color.get(), clLime) << "the last pattern below 1500 stays";
  EXPECT_EQ(frmMain->dodai->Color.get(), clBlack);
}

}  // namespace
}  // namespace veltora::testing
