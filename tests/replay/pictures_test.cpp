// veltora-replay --pictures: the same run as without it, and pictures that show what the
// dumps say; veltora-replay itself never loads Qt.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "support.h"
#include "tools/replay/pictures.h"
#include "vcl/application.h"
#include "vcl/color.h"
#include "vcl/headless/headless_backend.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using replay_test::Dump;
using replay_test::ParseDumps;
using replay_test::RunExecutable;

const std::vector<std::string> kStart{"--start", "2026-07-04T12:00:00"};

// A fresh empty folder for one run's pictures.
std::string PictureFolder() {
  static int folders = 0;
  const fs::path dir = fs::path(replay_test::WriteTempFile("marker", "")).parent_path() /
                       ("pictures" + std::to_string(++folders));
  fs::create_directory(dir);
  return dir.string();
}

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::set<std::string> FilesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The files a run's dumps call for: each visible window, and the box while one is open.
std::set<std::string> ExpectedFiles(const std::vector<Dump>& dumps) {
  std::set<std::string> names;
  char number[16];
  for (std::size_t d = 0; d < dumps.size(); ++d) {
    std::snprintf(number, sizeof number, "%04d-", static_cast<int>(d + 1));
    for (const char* form : {"Form1", "frmMain", "frmkiroku"}) {
      if (dumps[d].keys.at(std::string(form) + ".Visible") == "true") {
        names.insert(number + std::string(form) + ".png");
      }
    }
    if (!dumps[d].keys.at("app.modal").empty()) {
      names.insert(number + std::string("box.png"));
    }
  }
  return names;
}

std::string ScriptPath(const std::string& name) {
  return std::string(REPLAY_SCRIPTS_DIR) + "/" + name;
}

struct Scenario {
  const char* name;
  std::string script;  // a file, or the text itself on standard input when `input` is set
  bool input = false;
};

void PrintTo(const Scenario& s, std::ostream* os) {
  *os << s.name;
}

class SameRunWithPictures : public testing::TestWithParam<Scenario> {};

TEST_P(SameRunWithPictures, PrintsTheSameAndSavesAPicturePerShownWindowAndBox) {
  const Scenario& scenario = GetParam();
  const std::vector<std::string> script{scenario.input ? "-" : scenario.script};
  const std::string input = scenario.input ? scenario.script : "";
  const auto plain = RunExecutable(With(kStart, script), input);
  const std::string dir = PictureFolder();
  const auto pictured = RunExecutable(With(With(kStart, {"--pictures", dir}), script), input);
  EXPECT_EQ(pictured.status, plain.status) << pictured.err;
  EXPECT_EQ(pictured.out, plain.out);
  // Nothing is said of the pictures either.
  EXPECT_EQ(pictured.err, plain.err);
  EXPECT_EQ(FilesIn(dir), ExpectedFiles(ParseDumps(plain.out)));
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, SameRunWithPictures,
    testing::Values(Scenario{"FirstRun", ScriptPath("first_run.txt")},
                    Scenario{"Navigation", ScriptPath("navigation.txt")},
                    Scenario{"LongRun", ScriptPath("long_run.txt")},
                    Scenario{"EndOfRunBox", std::string(FORMS_SCRIPTS_DIR) + "/end_of_run_box.txt"},
                    Scenario{"ClosedByTheMainWindow",
                             "click Form1.Button1\ndump\nclose Form1\ndump\n", true},
                    Scenario{"OkWithoutABox", "wait 600\ndump\nok\ndump\n", true},
                    // 1610612736 pt is 2^31 px: a pixel size that wrapped made Qt complain.
                    Scenario{"AFontSizePastAnIntOfPixels",
                             "set Form1.Label1.Font.Size 1610612736\nwait 100\ndump\n", true}),
    [](const auto& param) { return std::string(param.param.name); });

// Where each control of the game lies in its window's client area, from the layouts.
std::map<std::string, QRect> LayoutRectangles() {
  std::map<std::string, QRect> rects;
  vcl::headless::HeadlessBackend backend;
  vcl::TApplication app(backend);
  backend.onRun = [&] {
    for (const auto& form : app.Forms()) {
      for (const auto& component : form->Components()) {
        const auto* control = dynamic_cast<const vcl::TControl*>(component.get());
        if (control == nullptr || control == form.get()) {
          continue;
        }
        QRect rect(control->Left, control->Top, control->Width, control->Height);
        for (const vcl::TControl* up = control->Parent(); up != nullptr && up != form.get();
             up = up->Parent()) {
          rect.translate(up->Left, up->Top);
        }
        rects[form->Name + "." + control->Name] = rect;
      }
    }
  };
  veltora::RunGame();
  return rects;
}

// A dump's colour on screen; of the system colours only the text colour, black in the
// palette the game uses.
QColor ScreenColour(const std::string& value) {
  if (value == "clWindowText") {
    return QColor(0, 0, 0);
  }
  const auto parsed = vcl::ColorFromString(value);
  EXPECT_TRUE(parsed.has_value()) << value;
  const vcl::TColor colour = parsed.value_or(vcl::TColor{0});
  return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

int CountColour(const QImage& image, const QRect& area, const QColor& colour) {
  const QRect inside = area.intersected(image.rect());
  int count = 0;
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      count += image.pixelColor(x, y) == colour ? 1 : 0;
    }
  }
  return count;
}

class PicturesOfARun : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    layout = new std::map<std::string, QRect>(LayoutRectangles());
    dir = new std::string(PictureFolder());
    const auto result =
        RunExecutable(With(kStart, {"--pictures", *dir, ScriptPath("mid_run_pictures.txt")}));
    ASSERT_EQ(result.status, 0) << result.err;
    dumps = new std::vector<Dump>(ParseDumps(result.out));
    ASSERT_EQ(dumps->size(), 3u);
  }
  static void TearDownTestSuite() {
    delete layout;
    delete dir;
    delete dumps;
  }

  static QImage Picture(const std::string& name) {
    QImage image(QString::fromStdString(*dir + "/" + name));
    EXPECT_FALSE(image.isNull()) << name;
    return image.convertToFormat(QImage::Format_RGB32);
  }

  static const Dump& DumpNumber(int n) { return (*dumps)[n - 1]; }

  // The visible obstacles, items and stars of the race window in a dump.
  static std::vector<std::string> RoadPieces(const Dump& dump) {
    std::vector<std::string> pieces;
    for (const auto& [key, value] : dump.keys) {
      for (const char* kind : {"frmMain.teki", "frmMain.batu", "frmMain.maru", "frmMain.hosi"}) {
        if (key.starts_with(kind) && key.ends_with(".Visible") && value == "true") {
          pieces.push_back(key.substr(0, key.size() - std::string(".Visible").size()));
        }
      }
    }
    return pieces;
  }

  // A point just inside the piece's visible part that no other piece covers, away from the
  // caption in its middle.
  static QPoint FreeCorner(const std::string& piece, const std::vector<std::string>& pieces) {
    const QRect road = layout->at("frmMain.dodai");
    const QRect own = layout->at(piece).intersected(road).adjusted(3, 3, -3, -3);
    for (const QPoint p : {own.topLeft(), own.topRight(), own.bottomLeft(), own.bottomRight()}) {
      bool covered = false;
      for (const std::string& other : pieces) {
        covered = covered || (other != piece && layout->at(other).contains(p));
      }
      if (!covered) {
        return p;
      }
    }
    ADD_FAILURE() << piece << " has no corner of its own";
    return own.topLeft();
  }

  static std::map<std::string, QRect>* layout;
  static std::string* dir;
  static std::vector<Dump>* dumps;
};

std::map<std::string, QRect>* PicturesOfARun::layout = nullptr;
std::string* PicturesOfARun::dir = nullptr;
std::vector<Dump>* PicturesOfARun::dumps = nullptr;

TEST_F(PicturesOfARun, EachWindowIsItsClientAreaAtItsClientSize) {
  EXPECT_EQ(Picture("0001-frmMain.png").size(), QSize(407, 466));
  EXPECT_EQ(Picture("0001-Form1.png").size(), QSize(410, 394));
  EXPECT_EQ(Picture("0003-frmkiroku.png").size(), QSize(407, 466));
  // The box is a small window of its own, with its text and button.
  const QImage box = Picture("0002-box.png");
  EXPECT_GT(box.width(), 60);
  EXPECT_LT(box.width(), 407);
}

// Mid-run and again as the box opens: every piece on the road where its layout puts it, in
// its colour with its caption, over the road, between edges of the dump's colours.
TEST_F(PicturesOfARun, TheRaceWindowShowsWhatTheDumpSays) {
  for (const int n : {1, 2}) {
    SCOPED_TRACE("dump " + std::to_string(n));
    const Dump& dump = DumpNumber(n);
    char name[32];
    std::snprintf(name, sizeof name, "%04d-frmMain.png", n);
    const QImage picture = Picture(name);
    const std::vector<std::string> pieces = RoadPieces(dump);
    // A "×", a "●" and the star: the fixture is made to have all three.
    ASSERT_EQ(pieces.size(), 3u);
    for (const std::string& piece : pieces) {
      SCOPED_TRACE(piece);
      const QPoint corner = FreeCorner(piece, pieces);
      EXPECT_EQ(picture.pixelColor(corner), ScreenColour(dump.keys.at(piece + ".Color")))
          << "at " << corner.x() << "," << corner.y();
      const QRect caption = layout->at(piece).intersected(layout->at("frmMain.dodai"));
      EXPECT_GT(CountColour(picture, caption, ScreenColour(dump.keys.at(piece + ".Font.Color"))),
                20);
    }

    // The road between the lane marks and the pieces.
    const QRect road = layout->at("frmMain.dodai");
    int roadPixels = 0;
    for (int y = road.top() + 5; y < road.bottom(); y += 7) {
      for (int x = road.left() + 30; x < road.right() - 30; x += 7) {
        bool covered = false;
        for (const auto& [key, rect] : *layout) {
          const bool shown = dump.keys.count(key + ".Visible") != 0 &&
                             dump.keys.at(key + ".Visible") == "true" && key != "frmMain.dodai";
          covered = covered || (shown && key.starts_with("frmMain.") && rect.contains(x, y));
        }
        if (!covered) {
          ++roadPixels;
          ASSERT_EQ(picture.pixelColor(x, y), ScreenColour(dump.keys.at("frmMain.dodai.Color")))
              << "road at " << x << "," << y;
        }
      }
    }
    EXPECT_GT(roadPixels, 100);

    for (int edge = 1; edge <= 26; ++edge) {
      const std::string key = "frmMain.hasi" + std::to_string(edge);
      const QRect rect = layout->at(key).intersected(picture.rect());
      EXPECT_EQ(picture.pixelColor(rect.center()), ScreenColour(dump.keys.at(key + ".Color")))
          << key;
    }

    // The distance, in the text colour, where the label starts.
    const QRect distance = layout->at("frmMain.lblmetru");
    EXPECT_GT(CountColour(picture, QRect(distance.topLeft(), QSize(40, distance.height())),
                          QColor(0, 0, 0)),
              10);
  }
}

// The distance is the dump's figure, not one drawn at an earlier tick: "433" and then "500",
// the same width, each looks as that figure does on the window's very first paint.
TEST_F(PicturesOfARun, TheDistanceIsTheDumpsFigureNotAnEarlierOne) {
  const QRect distance = layout->at("frmMain.lblmetru");
  const QRect figures(distance.topLeft(), QSize(60, distance.height()));
  std::vector<QImage> drawn;
  for (const int n : {1, 2}) {
    const std::string caption = DumpNumber(n).keys.at("frmMain.lblmetru.Caption");
    SCOPED_TRACE("dump " + std::to_string(n) + ", " + caption);
    char name[32];
    std::snprintf(name, sizeof name, "%04d-frmMain.png", n);
    drawn.push_back(Picture(name).copy(figures));
    // The race window shown with that figure already set: its first paint draws it.
    const std::string fresh = PictureFolder();
    const auto result =
        RunExecutable(With(kStart, {"--pictures", fresh, "-"}),
                      "click Form1.Button1\nset frmMain.lblmetru.Caption " + caption + "\ndump\n");
    ASSERT_EQ(result.status, 0) << result.err;
    const QImage firstPaint(QString::fromStdString(fresh + "/0001-frmMain.png"));
    EXPECT_EQ(drawn.back(), firstPaint.convertToFormat(QImage::Format_RGB32).copy(figures));
  }
  EXPECT_NE(drawn[0], drawn[1]);
}

TEST_F(PicturesOfARun, TheBoxIsPicturedOnlyWhileOpen) {
  EXPECT_EQ(DumpNumber(2).keys.at("app.modal"), "終了！");
  const auto files = FilesIn(*dir);
  EXPECT_EQ(files.count("0001-box.png"), 0u);
  EXPECT_EQ(files.count("0002-box.png"), 1u);
  EXPECT_EQ(files.count("0003-box.png"), 0u);
  // Its OK button and text: more than one colour.
  const QImage box = Picture("0002-box.png");
  EXPECT_LT(CountColour(box, box.rect(), box.pixelColor(0, 0)), box.width() * box.height());
}

TEST_F(PicturesOfARun, TheRecordWindowShowsAThreeDigitRunInYellow) {
  const Dump& dump = DumpNumber(3);
  ASSERT_EQ(dump.keys.at("frmkiroku.lblsanketa.Caption"), "500");
  ASSERT_EQ(dump.keys.at("frmkiroku.lblyonketa.Caption"), "");
  const QImage record = Picture("0003-frmkiroku.png");
  const QRect yellowLabel = layout->at("frmkiroku.lblsanketa");
  EXPECT_GT(CountColour(record, QRect(yellowLabel.topLeft(), QSize(200, 120)), QColor(255, 255, 0)),
            1000);
  // No four-digit red figure, and the race window behind it is not in this picture.
  EXPECT_EQ(CountColour(record, record.rect(), QColor(255, 0, 0)), 0);
}

// A display that is set (here one that does not exist) and a scale factor change nothing: the
// pictures are drawn offscreen, a pixel per pixel.
TEST(PictureProgram, UsesNoDisplayAndNoScaling) {
  const std::map<std::string, const char*> environment{
      {"DISPLAY", ":99"}, {"QT_QPA_PLATFORM", "xcb"}, {"QT_SCALE_FACTOR", "2"}};
  std::map<std::string, std::optional<std::string>> saved;
  for (const auto& [name, value] : environment) {
    const char* old = std::getenv(name.c_str());
    saved[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    setenv(name.c_str(), value, 1);
  }
  const std::string dir = PictureFolder();
  const auto result = RunExecutable({"--pictures", dir, "-"}, "wait 500\ndump\n");
  for (const auto& [name, value] : saved) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(QImage(QString::fromStdString(dir + "/0001-Form1.png")).size(), QSize(410, 394));
}

// The dump's number in four digits, and all of its digits past 9999, so that the names sort
// in dump order up to there.
TEST(PicturePath, NamesTheDumpInFourDigitsOrMore) {
  const struct {
    int dump;
    const char* name;
    const char* file;
  } cases[] = {
      {1, "Form1", "shots/0001-Form1.png"},
      {42, "box", "shots/0042-box.png"},
      {9999, "frmkiroku", "shots/9999-frmkiroku.png"},
      {10000, "frmMain", "shots/10000-frmMain.png"},
      {123456, "box", "shots/123456-box.png"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(veltora::replay::PicturePath("shots", c.dump, c.name), c.file);
  }
}

// A bad folder is a bad command line: nothing runs, nothing is written.
TEST(PictureFolder, ABadOneExitsWithTwoAndRunsNothing) {
  const std::string file = replay_test::WriteTempFile("not-a-folder", "");
  std::vector<std::string> bad{"/nonexistent/pictures", file, "/proc", ""};
  if (geteuid() != 0) {
    const std::string locked = PictureFolder();
    chmod(locked.c_str(), 0555);
    bad.push_back(locked);
  }
  for (const std::string& dir : bad) {
    SCOPED_TRACE(dir);
    const auto result = RunExecutable({"--pictures", dir, "-"}, "dump\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("--pictures"), std::string::npos) << result.err;
  }
  const auto missingFolder = RunExecutable({"-", "--pictures"}, "dump\n");
  EXPECT_EQ(missingFolder.status, 2);
  EXPECT_EQ(missingFolder.out, "");
}

// A picture that cannot be written (here a folder stands where it goes) is a failure: said on
// standard error and in the exit status, while the run and every other picture go on.
TEST(PictureFolder, APictureThatCannotBeWrittenFailsTheRunButNotTheOthers) {
  const std::string script = "wait 600\ndump\nclick Form1.Button1\ndump\n";
  const auto plain = RunExecutable(With(kStart, {"-"}), script);
  const std::string dir = PictureFolder();
  fs::create_directory(dir + "/0001-Form1.png");
  const auto pictured = RunExecutable(With(kStart, {"--pictures", dir, "-"}), script);
  EXPECT_EQ(pictured.status, 1);
  EXPECT_EQ(pictured.out, plain.out);
  EXPECT_NE(pictured.err.find("cannot write " + dir + "/0001-Form1.png"), std::string::npos)
      << pictured.err;
  EXPECT_EQ(pictured.err.find("0002-"), std::string::npos) << pictured.err;
  EXPECT_EQ(QImage(QString::fromStdString(dir + "/0002-frmMain.png")).size(), QSize(407, 466));
}

// A shell word that the shell reads back as `text`.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// Without XDG_RUNTIME_DIR the stand-in runtime folder goes into the temporary folder; when
// TMPDIR names none (missing, empty, a file) the run is still the same as without pictures.
TEST(PictureProgram, ABadTemporaryFolderChangesNothing) {
  const std::string script = "wait 500\ndump\n";
  const auto plain = RunExecutable(With(kStart, {"-"}), script);
  const std::string file = replay_test::WriteTempFile("a-file", "");
  for (const std::string& temp : {std::string("/nonexistent/tmp"), std::string(), file}) {
    SCOPED_TRACE("TMPDIR=" + temp);
    const std::string dir = PictureFolder();
    const auto pictured = replay_test::RunExecutableVia(
        "unset XDG_RUNTIME_DIR; TMPDIR=" + ShellQuoted(temp) + " exec \"$0\" \"$@\"",
        With(kStart, {"--pictures", dir, "-"}), script);
    EXPECT_EQ(pictured.status, 0) << "signal " << pictured.signal << ": " << pictured.err;
    EXPECT_EQ(pictured.out, plain.out);
    EXPECT_EQ(pictured.err, plain.err);
    EXPECT_EQ(FilesIn(dir), std::set<std::string>{"0001-Form1.png"});
  }
}

// A picture that cannot be written whole says the system's reason, names its folder safely,
// and leaves nothing under its name (nor a part of it under another).
TEST(PictureFolder, AFailedWriteLeavesNoPartOfThePicture) {
  const std::string script = "wait 500\ndump\n";
  // A file size limit stands for a full disk: the writes fail part of the way.
  const std::string dir = PictureFolder();
  const auto tooLarge =
      replay_test::RunExecutableVia("ulimit -f 1 && trap '' XFSZ && exec \"$0\" \"$@\" > /dev/null",
                                    With(kStart, {"--pictures", dir, "-"}), script);
  EXPECT_EQ(tooLarge.status, 1);
  EXPECT_EQ(tooLarge.err, "veltora-replay: cannot write " + dir +
                              "/0001-Form1.png: " + std::strerror(EFBIG) + "\n");
  EXPECT_EQ(FilesIn(dir), std::set<std::string>{});

  // A folder whose name would move the terminal, and a folder where the picture goes.
  const std::string base = PictureFolder();
  const std::string odd = base + "/pics\x1B[2J\a";
  fs::create_directories(odd + "/0001-Form1.png");
  const auto blocked = RunExecutable(With(kStart, {"--pictures", odd, "-"}), script);
  EXPECT_EQ(blocked.status, 1);
  const std::string shown = base + "/pics\\x1B[2J\\x07";
  EXPECT_EQ(blocked.err, "veltora-replay: cannot write " + shown +
                             "/0001-Form1.png: " + std::strerror(EISDIR) + "\n");
  EXPECT_EQ(FilesIn(odd), std::set<std::string>{"0001-Form1.png"});
}

// A signal that ends the tool while it makes pictures ends it as the signal does, and takes
// the stand-in runtime folder with it.
TEST(PictureProgram, ASignalLeavesNothingBehind) {
  const std::string script = replay_test::WriteTempFile("endless.txt", "dump\nwait 100000000000\n");
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
    SCOPED_TRACE(strsignal(signal));
    const std::string dir = PictureFolder();
    const std::string temp = PictureFolder();
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view name(*entry);
      if (!name.starts_with("XDG_RUNTIME_DIR=") && !name.starts_with("TMPDIR=")) {
        env.emplace_back(name);
      }
    }
    env.push_back("TMPDIR=" + temp);
    std::vector<std::string> argv{VELTORA_REPLAY_EXECUTABLE, "--pictures", dir, script};
    std::vector<char*> cargv;
    std::vector<char*> cenv;
    for (std::string& arg : argv) {
      cargv.push_back(arg.data());
    }
    for (std::string& entry : env) {
      cenv.push_back(entry.data());
    }
    cargv.push_back(nullptr);
    cenv.push_back(nullptr);
    // The test may itself run with some of them ignored (a background job ignores SIGINT).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, cargv[0], &actions, &attributes, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ASSERT_EQ(spawned, 0);
    // Under way: the runtime folder made and the first picture saved.
    for (int tries = 0;
         tries < 1000 && !(FilesIn(temp).size() == 1 && fs::exists(dir + "/0001-Form1.png"));
         ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(FilesIn(temp).size(), 1u);
    kill(pid, signal);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == signal) << wstatus;
    EXPECT_EQ(FilesIn(temp), std::set<std::string>{});
  }
}

// The shared objects the program has mapped while it waits for its script on a pipe.
std::string MappingsWhileReading(const std::vector<std::string>& args) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    ADD_FAILURE() << "no pipe";
    return "";
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> argv{VELTORA_REPLAY_EXECUTABLE};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargs;
  for (std::string& arg : argv) {
    cargs.push_back(arg.data());
  }
  cargs.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, cargs[0], &actions, nullptr, cargs.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[0]);
  if (spawned != 0) {
    close(pipeFds[1]);
    ADD_FAILURE() << "cannot start " << argv[0];
    return "";
  }
  // Blocked on the script, in main: its libraries are all mapped by then.
  const std::string proc = "/proc/" + std::to_string(pid);
  std::string maps;
  for (int tries = 0; tries < 500; ++tries) {
    std::ifstream statFile(proc + "/stat");
    const std::string stat{std::istreambuf_iterator<char>(statFile), {}};
    const auto state = stat.find(") ");
    std::ifstream mapsFile(proc + "/maps");
    maps.assign(std::istreambuf_iterator<char>(mapsFile), {});
    if (state != std::string::npos && stat[state + 2] == 'S' &&
        maps.find("libstdc++") != std::string::npos) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string script = "dump\n";
  EXPECT_EQ(write(pipeFds[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));
  close(pipeFds[1]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
  return maps;
}

TEST(PictureProgram, QtIsLoadedOnlyWithPictures) {
  const std::string headless = MappingsWhileReading({"-"});
  EXPECT_NE(headless.find("libstdc++"), std::string::npos);
  EXPECT_EQ(headless.find("libQt6"), std::string::npos) << headless;
  // The same look-out sees Qt once --pictures hands over to the program that draws.
  const std::string pictured = MappingsWhileReading({"--pictures", PictureFolder(), "-"});
  EXPECT_NE(pictured.find("libQt6Widgets"), std::string::npos);
}

}  // namespace
