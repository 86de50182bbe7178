#include "app/game_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <system_error>
#include <utility>

#include "app/command_line.h"
#include "app/version.h"

namespace veltora {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kGameSuffix = ".game";
constexpr std::string_view kIndexHeader = "veltora-index 1";

bool IsDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "1.0.0.0" as four numbers; nothing when it is not four dot-separated numbers.
std::optional<std::array<unsigned long, 4>> VersionNumbers(std::string_view text) {
  std::array<unsigned long, 4> numbers{};
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const std::size_t dot = i + 1 < numbers.size() ? text.find('.') : text.size();
    if (dot == std::string_view::npos) {
      return std::nullopt;
    }
    const std::string_view part = text.substr(0, dot);
    if (!IsDigits(part) || part.size() > 9) {
      return std::nullopt;
    }
    std::from_chars(part.data(), part.data() + part.size(), numbers[i]);
    text.remove_prefix(std::min(text.size(), dot + 1));
  }
  return numbers;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2 ? 1 : 0;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Milliseconds of a local "YYYY-MM-DDTHH:MM:SS" (with ".mmm" when `withMillis`) counted on
// a clock without zones, so that two readings of the same game subtract.
std::optional<long long> LocalMillis(std::string_view text, bool withMillis) {
  const std::size_t length = withMillis ? 23 : 19;
  if (text.size() < length) {
    return std::nullopt;
  }
  constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd.ddd";
  for (std::size_t i = 0; i < length; ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) {
      return std::nullopt;
    }
  }
  auto number = [&text](std::size_t from, std::size_t size) {
    long long value = 0;
    std::from_chars(text.data() + from, text.data() + from + size, value);
    return value;
  };
  const long long month = number(5, 2);
  const long long day = number(8, 2);
  if (month < 1 || month > 12 || day < 1 || day > 31) {
    return std::nullopt;
  }
  const long long days =
      DaysFromCivil(number(0, 4), static_cast<unsigned>(month), static_cast<unsigned>(day));
  const long long seconds =
      days * 86400 + number(11, 2) * 3600 + number(14, 2) * 60 + number(17, 2);
  return seconds * 1000 + (withMillis ? number(20, 3) : 0);
}

// The whole number after `command ` on a time line, or nothing.
std::optional<long long> NumberOf(std::string_view digits) {
  if (!IsDigits(digits) || digits.size() > 15) {
    return std::nullopt;
  }
  long long value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

std::optional<long long> TimeOf(std::string_view line, std::string_view command) {
  if (!line.starts_with(command) || line.size() <= command.size() || line[command.size()] != ' ') {
    return std::nullopt;
  }
  return NumberOf(line.substr(command.size() + 1));
}

// How far a late wake-up moves the clock: `hold MS`, `hold MS LATE` (the span up to the late
// tick, then its lateness), or `hold MS LATE THEN` (the wait after it too; MS may be 0 there).
std::optional<long long> HoldOf(std::string_view line) {
  if (!line.starts_with("hold ")) {
    return std::nullopt;
  }
  std::array<long long, 3> numbers{};
  std::size_t count = 0;
  for (std::string_view rest = line.substr(5);;) {
    const std::size_t space = rest.find(' ');
    const auto number = NumberOf(rest.substr(0, space));
    if (!number || count == numbers.size()) {
      return std::nullopt;
    }
    numbers[count++] = *number;
    if (space == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(space + 1);
  }
  const bool heldNothing = count == 3 ? numbers[0] + numbers[1] == 0 : numbers[0] < 1;
  if (heldNothing) {
    return std::nullopt;
  }
  return numbers[0] + numbers[1] + numbers[2];
}

// A word after `command `: a form's name, or FORM.BUTTON.
bool NamesAfter(std::string_view line, std::string_view command) {
  if (!line.starts_with(command) || line.size() <= command.size() + 1 ||
      line[command.size()] != ' ') {
    return false;
  }
  const std::string_view name = line.substr(command.size() + 1);
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.';
  });
}

// The name a game's file gets from its header's start: 20261226-140307-250.game.
std::string NameFromHeader(std::string_view header) {
  // "game VERSION START"
  const std::size_t space = header.rfind(' ');
  if (space != std::string_view::npos && LocalMillis(header.substr(space + 1), true)) {
    const std::string_view start = header.substr(space + 1);
    std::string name;
    for (const std::size_t at : {0, 5, 8}) {
      name.append(start.substr(at, at == 0 ? 4 : 2));
    }
    name += '-';
    for (const std::size_t at : {11, 14, 17}) {
      name.append(start.substr(at, 2));
    }
    name += '-';
    name.append(start.substr(20, 3));
    return name;
  }
  return "game";
}

bool MakeFolders(const fs::path& folder, int& error) {
  fs::path made;
  for (const fs::path& part : folder) {
    made /= part;
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
      error = errno;
      return false;
    }
  }
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    error = ENOTDIR;
    return false;
  }
  return true;
}

}  // namespace

fs::path GamesFolder() {
  const fs::path base = XdgFolder("XDG_DATA_HOME", ".local/share");
  return base.empty() ? base : base / "veltora" / "games";
}

fs::path IndexOf(const fs::path& folder) {
  return folder.parent_path() / "games.index";
}

namespace {

// A well-formed UTF-8 character that reorders or hides the text around it: the bidirectional
// marks, embeddings, overrides and isolates, and the byte-order mark.
bool Steers(std::string_view character) {
  char32_t code = 0;
  const auto lead = static_cast<unsigned char>(character[0]);
  code = character.size() == 2 ? lead & 0x1F : character.size() == 3 ? lead & 0x0F : lead & 0x07;
  for (std::size_t k = 1; k < character.size(); ++k) {
    code = (code << 6) | (static_cast<unsigned char>(character[k]) & 0x3F);
  }
  return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069) || code == 0xFEFF;
}

}  // namespace

std::string TerminalSafe(std::string_view name) {
  std::string safe;
  auto escape = [&safe](unsigned char byte) {
    constexpr std::string_view kHex = "0123456789abcdef";
    safe += "\\x";
    safe += kHex[byte >> 4];
    safe += kHex[byte & 0xF];
  };
  std::size_t i = 0;
  while (i < name.size()) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7F || byte == '\\') {
        escape(byte);
      } else {
        safe += static_cast<char>(byte);
      }
      ++i;
      continue;
    }
    // A UTF-8 sequence is kept whole when it is well formed and no C1 control.
    std::size_t length = byte >= 0xF0 && byte <= 0xF4   ? 4
                         : byte >= 0xE0 && byte <= 0xEF ? 3
                         : byte >= 0xC2 && byte < 0xE0  ? 2
                                                        : 0;
    bool sound = length != 0 && i + length <= name.size();
    for (std::size_t k = 1; sound && k < length; ++k) {
      sound = (static_cast<unsigned char>(name[i + k]) & 0xC0) == 0x80;
    }
    if (sound) {
      const auto second = static_cast<unsigned char>(name[i + 1]);
      const bool control = byte == 0xC2 && second < 0xA0;
      const bool overlong = (byte == 0xE0 && second < 0xA0) || (byte == 0xF0 && second < 0x90);
      const bool surrogate = byte == 0xED && second >= 0xA0;
      const bool tooLarge = byte == 0xF4 && second >= 0x90;
      sound = !control && !overlong && !surrogate && !tooLarge && !Steers(name.substr(i, length));
    }
    if (sound) {
      safe.append(name.substr(i, length));
      i += length;
    } else {
      escape(byte);
      ++i;
    }
  }
  return safe;
}

// --- Writing -------------------------------------------------------------------------------

BackgroundFlush::BackgroundFlush(std::function<int()> flush) : flush_(std::move(flush)) {}

BackgroundFlush::~BackgroundFlush() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) {
    thread_.join();
  }
}

void BackgroundFlush::Request() {
  {
    const std::lock_guard lock(mutex_);
    ++asked_;
    if (!thread_.joinable()) {
      thread_ = std::thread(&BackgroundFlush::Run, this);
    }
  }
  changed_.notify_all();
}

int BackgroundFlush::Wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return done_ == asked_; });
  return std::exchange(error_, 0);
}

void BackgroundFlush::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return done_ < asked_ || stopping_; });
    if (done_ == asked_) {
      return;  // stopping, with every flush asked for done
    }
    // Every request so far came after its bytes were written: one flush covers them all.
    const std::uint64_t covered = asked_;
    lock.unlock();
    const int error = flush_();
    lock.lock();
    done_ = covered;
    if (error_ == 0) {
      error_ = error;
    }
    changed_.notify_all();
  }
}

GameFileSink::GameFileSink(fs::path folder, std::ostream& warnings)
    : folder_(std::move(folder)), warnings_(warnings), flusher_([this] { return FlushToDisk(); }) {}

GameFileSink::GameFileSink(int descriptor, std::string name, std::ostream& warnings,
                           DiskFlush flush)
    : name_(std::move(name)),
      warnings_(warnings),
      diskFlush_(std::move(flush)),
      descriptor_(descriptor),
      flusher_([this] { return FlushToDisk(); }) {}

GameFileSink::~GameFileSink() {
  // The game is ending: what it gave durably is on the disk before it goes.
  Flushed();
  if (descriptor_ >= 0) {
    ::close(descriptor_);
  }
}

void GameFileSink::Fail(const std::string& where, int error) {
  flusher_.Wait();  // the descriptor is closed below, not under a flush
  failed_ = true;
  if (descriptor_ >= 0) {
    ::close(descriptor_);
    descriptor_ = -1;
  }
  warnings_ << "veltora: cannot keep runs: " << TerminalSafe(where) << ": " << std::strerror(error)
            << '\n';
  warnings_.flush();
}

bool GameFileSink::Create(std::string_view header) {
  if (folder_.empty()) {
    Fail("no folder for games (neither XDG_DATA_HOME nor HOME is set)", ENOENT);
    return false;
  }
  int error = 0;
  if (!MakeFolders(folder_, error)) {
    Fail(folder_.string(), error);
    return false;
  }
  const std::string stem = NameFromHeader(header);
  // Two games started in the same millisecond take the next free number.
  for (int attempt = 1; attempt <= 100; ++attempt) {
    const std::string name =
        stem + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + std::string(kGameSuffix);
    const fs::path path = folder_ / name;
    descriptor_ =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor_ >= 0) {
      path_ = path;
      name_ = path.string();
      return true;
    }
    if (errno != EEXIST) {
      Fail(path.string(), errno);
      return false;
    }
  }
  Fail((folder_ / (stem + std::string(kGameSuffix))).string(), EEXIST);
  return false;
}

int WriteFully(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

bool GameFileSink::WriteAll(std::string_view bytes) {
  if (const int error = WriteFully(descriptor_, bytes); error != 0) {
    Fail(name_, error);
    return false;
  }
  return true;
}

int GameFileSink::FlushToDisk() {
  const int error = diskFlush_ ? diskFlush_(descriptor_) : ::fsync(descriptor_) == 0 ? 0 : errno;
  if (error != 0 && error != EINVAL) {
    // EINVAL: a descriptor that cannot be flushed (a device); nothing was lost on it.
    return error;
  }
  if (!folderSynced_ && !folder_.empty()) {
    // The new file's name in its folder reaches the disk too, once: a power cut after this
    // finds the file.
    const int folder = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      ::fsync(folder);
      ::close(folder);
    }
    folderSynced_ = true;
  }
  return 0;
}

bool GameFileSink::Flushed() {
  if (const int error = flusher_.Wait(); error != 0 && !failed_) {
    Fail(name_, error);
  }
  return !failed_;
}

void GameFileSink::Append(std::string_view lines, bool durable) {
  if (failed_ || lines.empty()) {
    return;
  }
  if (descriptor_ < 0 && !Create(lines.substr(0, lines.find('\n')))) {
    return;
  }
  // The last durable point reaches the disk before the next is written; it has had a whole
  // run's time, so this rarely waits.
  if (durable && !Flushed()) {
    return;
  }
  if (!WriteAll(lines)) {
    return;
  }
  if (durable) {
    // The disk's flush, up to milliseconds, waited for on a thread of its own: the record
    // window's first show follows at once, with ticks due in it. bench/first_show.py, 15
    // rounds: a title tick due 2 ms after the key that closes the box began 10.60 ms late
    // (worst 13.21) against 11.91 (20.88; 4 rounds over 17 ms) with the flush here.
    flusher_.Request();
  }
}

// --- Reading -------------------------------------------------------------------------------

GameReading ReadGame(std::string_view text, const RunReader& readRuns) {
  GameReading reading;
  // A torn last line (the game stopped while writing it) is not part of the game.
  const std::size_t end = text.rfind('\n');
  text = end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
  if (text.empty()) {
    return reading;
  }
  const std::string_view header = text.substr(0, text.find('\n'));
  if (!header.starts_with("game ")) {
    reading.problem = "not a recorded game";
    return reading;
  }
  const std::string_view rest = header.substr(5);
  const std::size_t space = rest.find(' ');
  const auto version = VersionNumbers(rest.substr(0, space));
  const std::string_view start =
      space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
  const std::optional<long long> startMillis = LocalMillis(start, true);
  if (!version || !startMillis) {
    reading.problem = "not a recorded game";
    return reading;
  }
  if (*version > *VersionNumbers(kVersion)) {
    reading.problem = "recorded by a newer version (" + std::string(rest.substr(0, space)) + ")";
    return reading;
  }
  // Every line but the header is one of the recorder's; the start clicks give the durations.
  std::vector<long long> startClicks;
  long long now = 0;
  int number = 1;
  std::size_t from = header.size() + 1;
  while (from < text.size()) {
    const std::size_t newline = text.find('\n', from);
    const std::string_view line = text.substr(from, newline - from);
    from = newline + 1;
    ++number;
    if (const auto ms = TimeOf(line, "wait")) {
      now += *ms;
    } else if (const auto held = HoldOf(line)) {
      now += *held;
    } else if (line == "click frmMain.btnstart") {
      startClicks.push_back(now);
    } else if (line != "ok" && !NamesAfter(line, "click") && !NamesAfter(line, "close") &&
               !NamesAfter(line, "raise")) {
      reading.problem = "damaged at line " + std::to_string(number);
      return reading;
    }
  }
  FoundRuns found = readRuns(text);
  if (found.status < 0) {
    reading.problem = "cannot be replayed now: " + found.error;
    reading.unread = true;
    return reading;
  }
  if (found.status != 0) {
    reading.problem = "damaged: " + found.error;
    return reading;
  }
  for (std::size_t i = 0; i < found.runs.size(); ++i) {
    const FoundRun& run = found.runs[i];
    StoredRun stored{run.distance, run.ended, 0, run.centre, {}, static_cast<int>(i) + 1};
    if (const auto ended = LocalMillis(run.ended, false)) {
      // The run began with the last start click before its end.
      const long long endTime = *ended - *startMillis;
      long long began = 0;
      for (const long long click : startClicks) {
        if (click <= endTime + 999) {
          began = click;
        }
      }
      stored.seconds = std::max(0LL, (endTime - began + 500) / 1000);
    }
    reading.runs.push_back(std::move(stored));
  }
  return reading;
}

namespace {

// What the index remembers of one file.
struct IndexedGame {
  std::uintmax_t size = 0;
  long long modified = 0;  // nanoseconds
  std::string problem;
  std::vector<StoredRun> runs;  // its best, at most the count asked for
};

bool IsSafeNameByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

// A file name as one word of the index: other bytes as %XX.
std::string IndexWord(std::string_view name) {
  std::string word;
  for (const char c : name) {
    if (IsSafeNameByte(c)) {
      word += c;
    } else {
      constexpr std::string_view kHex = "0123456789ABCDEF";
      const auto byte = static_cast<unsigned char>(c);
      word += '%';
      word += kHex[byte >> 4];
      word += kHex[byte & 0xF];
    }
  }
  return word;
}

std::optional<std::string> NameOfWord(std::string_view word) {
  std::string name;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (word[i] != '%') {
      name += word[i];
      continue;
    }
    unsigned value = 0;
    if (i + 2 >= word.size() ||
        std::from_chars(word.data() + i + 1, word.data() + i + 3, value, 16).ptr !=
            word.data() + i + 3) {
      return std::nullopt;
    }
    name += static_cast<char>(value);
    i += 2;
  }
  return name;
}

// The index's text:
//   veltora-index 1
//   G SIZE MODIFIED NAME [PROBLEM...]
//   R DISTANCE ENDED SECONDS CENTRE NUMBER     (the runs of the G line before)
// Nothing when it is not one: then it is rebuilt.
// The space-separated words of an index line, read one after the other.
class Fields {
 public:
  explicit Fields(std::string_view line) : rest_(line) {}
  bool Word(std::string_view& word) {
    const std::size_t space = rest_.find(' ');
    word = rest_.substr(0, space);
    rest_.remove_prefix(space == std::string_view::npos ? rest_.size() : space + 1);
    return !word.empty();
  }
  template <class T>
  bool Number(T& value) {
    std::string_view word;
    if (!Word(word)) {
      return false;
    }
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size();
  }
  std::string_view Rest() const { return rest_; }

 private:
  std::string_view rest_;
};

std::optional<std::map<std::string, IndexedGame>> ParseIndex(std::string_view text) {
  std::map<std::string, IndexedGame> games;
  if (!text.starts_with(kIndexHeader) || !text.ends_with('\n')) {
    return std::nullopt;
  }
  IndexedGame* current = nullptr;
  std::string currentName;
  std::size_t from = text.find('\n') + 1;
  while (from < text.size()) {
    const std::size_t newline = text.find('\n', from);
    const std::string_view line = text.substr(from, newline - from);
    from = newline + 1;
    Fields fields(line.substr(std::min<std::size_t>(2, line.size())));
    if (line.starts_with("G ")) {
      IndexedGame game;
      std::string_view word;
      if (!fields.Number(game.size) || !fields.Number(game.modified) || !fields.Word(word)) {
        return std::nullopt;
      }
      game.problem = std::string(fields.Rest());
      auto name = NameOfWord(word);
      if (!name) {
        return std::nullopt;
      }
      currentName = std::move(*name);
      current = &games[currentName];
      *current = std::move(game);
    } else if (line.starts_with("R ") && current != nullptr) {
      StoredRun run;
      std::string_view ended;
      int centre = 0;
      if (!fields.Number(run.distance) || !fields.Word(ended) || !fields.Number(run.seconds) ||
          !fields.Number(centre) || !fields.Number(run.number) || !fields.Rest().empty()) {
        return std::nullopt;
      }
      run.ended = std::string(ended);
      run.centre = centre != 0;
      run.file = currentName;
      current->runs.push_back(std::move(run));
    } else {
      return std::nullopt;
    }
  }
  return games;
}

std::string IndexText(const std::map<std::string, IndexedGame>& games) {
  std::string text(kIndexHeader);
  text += '\n';
  for (const auto& [name, game] : games) {
    text += "G " + std::to_string(game.size) + ' ' + std::to_string(game.modified) + ' ' +
            IndexWord(name);
    if (!game.problem.empty()) {
      // One line: the problem's own line breaks would end it.
      std::string problem = game.problem;
      std::replace(problem.begin(), problem.end(), '\n', ' ');
      text += ' ' + problem;
    }
    text += '\n';
    for (const StoredRun& run : game.runs) {
      text += "R " + std::to_string(run.distance) + ' ' + run.ended + ' ' +
              std::to_string(run.seconds) + ' ' + (run.centre ? '1' : '0') + ' ' +
              std::to_string(run.number) + '\n';
    }
  }
  return text;
}

bool Better(const StoredRun& a, const StoredRun& b) {
  if (a.distance != b.distance) {
    return a.distance > b.distance;
  }
  if (a.ended != b.ended) {
    return a.ended < b.ended;
  }
  if (a.file != b.file) {
    return a.file < b.file;
  }
  return a.number < b.number;
}

std::optional<std::string> ReadWhole(const fs::path& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (descriptor < 0) {
    return std::nullopt;
  }
  std::string text;
  std::array<char, 65536> buffer{};
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      ::close(descriptor);
      return got == 0 ? std::optional<std::string>(std::move(text)) : std::nullopt;
    }
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
}

// Writes the index beside itself and moves it into place, so that a reader never sees half.
void WriteIndex(const fs::path& index, const std::string& text) {
  std::string temporary = index.string() + ".XXXXXX";
  const int descriptor = ::mkstemp(temporary.data());
  if (descriptor < 0) {
    return;  // a folder that refuses: the index is rebuilt next time
  }
  const bool written = WriteFully(descriptor, text) == 0;
  ::close(descriptor);
  if (!written || ::rename(temporary.c_str(), index.c_str()) != 0) {
    ::unlink(temporary.c_str());
  }
}

}  // namespace

std::vector<StoredRun> BestRuns(const fs::path& folder, const fs::path& index,
                                const RunReader& readRuns, std::ostream& warnings,
                                std::size_t count) {
  std::map<std::string, IndexedGame> known;
  if (const auto text = ReadWhole(index)) {
    if (auto parsed = ParseIndex(*text)) {
      known = std::move(*parsed);
    }
  }
  std::map<std::string, IndexedGame> games;
  bool changed = false;
  // Each file's name, size and time, read through the folder's own descriptor.
  struct Listed {
    std::string name;
    struct stat info;
  };
  std::vector<Listed> listed;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      Listed file{entry->d_name, {}};
      if (file.name != "." && file.name != ".." &&
          ::fstatat(::dirfd(dir), entry->d_name, &file.info, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(file.info.st_mode)) {
        listed.push_back(std::move(file));
      }
    }
    ::closedir(dir);
  }
  // In the order of their names, so that the warnings come in the same order every time.
  std::sort(listed.begin(), listed.end(),
            [](const Listed& a, const Listed& b) { return a.name < b.name; });
  for (const Listed& file : listed) {
    const std::string& name = file.name;
    const struct stat& info = file.info;
    const fs::path path = folder / name;
    IndexedGame game;
    game.size = static_cast<std::uintmax_t>(info.st_size);
    game.modified =
        static_cast<long long>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    const auto remembered = known.find(name);
    if (remembered != known.end() && remembered->second.size == game.size &&
        remembered->second.modified == game.modified) {
      game = std::move(remembered->second);
    } else {
      changed = true;
      const auto text = ReadWhole(path);
      GameReading reading = text ? ReadGame(*text, readRuns) : GameReading{"cannot be read", {}};
      if (reading.unread) {
        warnings << "veltora: left out " << TerminalSafe(path.string()) << ": "
                 << TerminalSafe(reading.problem) << '\n';
        continue;
      }
      game.problem = std::move(reading.problem);
      std::sort(reading.runs.begin(), reading.runs.end(), Better);
      reading.runs.resize(std::min(reading.runs.size(), count));
      for (StoredRun& run : reading.runs) {
        run.file = name;
      }
      game.runs = std::move(reading.runs);
    }
    if (!game.problem.empty()) {
      warnings << "veltora: skipped " << TerminalSafe(path.string()) << ": "
               << TerminalSafe(game.problem) << '\n';
    }
    games.emplace(name, std::move(game));
  }
  warnings.flush();
  if (changed || games.size() != known.size()) {
    WriteIndex(index, IndexText(games));
  }
  std::vector<StoredRun> best;
  for (const auto& [name, game] : games) {
    best.insert(best.end(), game.runs.begin(), game.runs.end());
  }
  return BestFirst(std::move(best), count);
}

std::vector<StoredRun> BestFirst(std::vector<StoredRun> runs, std::size_t count) {
  const std::size_t kept = std::min(runs.size(), count);
  std::partial_sort(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(kept), runs.end(),
                    Better);
  runs.resize(kept);
  return runs;
}

}  // namespace veltora
