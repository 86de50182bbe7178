#include "tools/replay/runs.h"

#include <charconv>
#include <sstream>
#include <streambuf>

#include "app/startup.h"
#include "tools/replay/runner.h"
#include "tools/replay/tool.h"
#include "vcl/application.h"
#include "vcl/controls.h"

namespace veltora::replay {
namespace {

// The box the end of a run opens; the record window opens once it is closed.
constexpr std::string_view kEndOfRunBox = "終了！";

// The race window's control `name`, or none (a test's own windows).
template <class Control>
const Control* RaceControl(std::string_view name) {
  for (const auto& form : vcl::Application->Forms()) {
    if (form->Name == "frmMain") {
      return dynamic_cast<const Control*>(form->FindComponent(name));
    }
  }
  return nullptr;
}

long long DistanceOf(const std::string& caption) {
  long long value = 0;
  std::from_chars(caption.data(), caption.data() + caption.size(), value);
  return value;
}

// Reads a text in place, as standard input would be read.
class ViewBuffer : public std::streambuf {
 public:
  explicit ViewBuffer(std::string_view text) {
    // The get area is only read from.
    char* begin = const_cast<char*>(text.data());  // NOLINT(cppcoreguidelines-pro-type-const-cast)
    setg(begin, begin, begin + text.size());
  }
};

// Drops what is written: --runs run for its runs alone.
class DiscardBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char* /*text*/, std::streamsize count) override { return count; }
};

// The lines of `err` that tell why the tool failed: not the handlers' errors nor the ignored
// input it reports on its way.
std::string FailureOf(const std::string& err) {
  std::string failure;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("ignored: ") || line.starts_with("error: ")) {
      continue;
    }
    failure += failure.empty() ? "" : "\n";
    failure += line;
  }
  return failure;
}

}  // namespace

RunFinder::RunFinder(Runner& runner, RunsRequest& request)
    : runner_(runner),
      request_(request),
      distance_(RaceControl<vcl::TLabel>("lblmetru")),
      centreStar_(RaceControl<vcl::TControl>("hosi3")) {
  runner_.onBoxOpened = [this](const std::string& text) { Opened(text); };
  runner_.onBoxClosed = [this](const std::string& text) { Closed(text); };
}

RunFinder::~RunFinder() {
  runner_.onBoxOpened = nullptr;
  runner_.onBoxClosed = nullptr;
}

void RunFinder::Opened(const std::string& text) {
  if (text != kEndOfRunBox || distance_ == nullptr || centreStar_ == nullptr) {
    return;
  }
  // The end of a run shows its box before it clears the distance and the centre star.
  FinishedRun run;
  run.distance = DistanceOf(distance_->Caption);
  run.ended = vcl::FormatDateTime("yyyy-mm-ddThh:nn:ss", vcl::Now());
  run.centre = centreStar_->Visible;
  ending_.push_back(std::move(run));
}

void RunFinder::Closed(const std::string& text) {
  if (text != kEndOfRunBox || ending_.empty()) {
    return;
  }
  FinishedRun run = std::move(ending_.back());
  ending_.pop_back();
  run.number = ++finished_;
  if (request_.onRun) {
    request_.onRun(run);
  }
}

std::string RunLine(const FinishedRun& run) {
  return std::to_string(run.number) + ' ' + std::to_string(run.distance) + ' ' + run.ended +
         (run.centre ? " centre\n" : "\n");
}

RunsResult ReplayRuns(std::string_view scriptText, const RunsOptions& options) {
  RunsResult result;
  RunsRequest request;
  request.onRun = [&result](const FinishedRun& run) { result.runs.push_back(run); };
  ViewBuffer script(scriptText);
  std::istream in(&script);
  DiscardBuffer discard;
  std::ostream out(&discard);
  std::ostringstream err;
  const std::string args[] = {"--runs", "-"};
  result.status =
      RunTool(args, in, out, err, RunGame, {}, RunLimits{options.maxTimerEvents}, &request);
  result.timerEvents = request.timerEvents;
  result.header = std::move(request.header);
  if (result.status != 0) {
    result.error = FailureOf(err.str());
  }
  return result;
}

}  // namespace veltora::replay
