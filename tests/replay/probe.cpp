/*
 * Turns clicks and timer ticks into entries in `log`, most of them stamped by At with the timer
 * queue's time. The two handlers that open a box log before and after ShowMessage, so ticks that
 * fire while it is open land between their entries. ProbeStartUp creates the form and runs the
 * loop these events come from.
 */
#include "probe.h"

#include "layouts/probe_dfm.h"

using namespace vcl;

TProbe* Probe = nullptr;

TProbe::TProbe(TComponent* Owner) : TForm(Owner) {
  PublishHandlers<TProbe>({
      {"btnboxClick", &TProbe::btnboxClick},
      {"btnhiddenClick", &TProbe::btnhiddenClick},
      {"btndateClick", &TProbe::btndateClick},
      {"tATimer", &TProbe::tATimer},
      {"tBTimer", &TProbe::tBTimer},
      {"tCTimer", &TProbe::tCTimer},
      {"tboxTimer", &TProbe::tboxTimer},
  });
  LoadLayout(layouts::probe_dfm);
}

void TProbe::Log(const std::string& entry) {
  // Entries are joined by one space, with none before the first: "-" and then "A@450" give "-
  // A@450".
  const std::string& text = log->Text;
  log->Text = text.empty() ? entry : text + " " + entry;
}

static std::string At(const std::string& what) {
  return what + "@" + std::to_string(Application->Timers().Now());
}

void TProbe::btnboxClick(TObject* /*Sender*/) {
  Log(At("click"));
  ShowMessage("from click");
  Log(At("after"));
  StrToInt(after->Text);
}

void TProbe::btnhiddenClick(TObject* /*Sender*/) {
  Log(At("hidden"));
}

void TProbe::btndateClick(TObject* /*Sender*/) {
  // Whole seconds only, so 23:59:59.999 logs as 23:59:59; `nn` is the minutes, `mm` the month.
  Log(FormatDateTime("yyyy/mm/dd hh:nn:ss", Now()));
}

void TProbe::tATimer(TObject* /*Sender*/) {
  Log(At("A"));
  const std::string& what = action->Text;
  if (what == "disableB") {
    tB->Enabled = false;
  } else if (what == "enableC") {
    tC->Enabled = true;
  } else if (what == "intervalB50") {
    tB->Interval = 50u;
  }
}

void TProbe::tBTimer(TObject* /*Sender*/) {
  Log(At("B"));
}

void TProbe::tCTimer(TObject* /*Sender*/) {
  Log(At("C"));
}

void TProbe::tboxTimer(TObject* /*Sender*/) {
  Log(At("box"));
  // The box's text is built before it opens and keeps that time, while "back" takes the time after
  // it closes: box@250, back@400.
  ShowMessage(At("tick"));
  Log(At("back"));
  StrToInt(after->Text);
}

int ProbeStartUp() {
  try {
    Application->CreateForm(Probe);
    Application->Run();
  } catch (const Exception& exception) {
    Application->ShowException(&exception);
    return 1;
  }
  return 0;
}
