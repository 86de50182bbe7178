// The game's side of the leaderboard: the board and the name it is given (command line and
// settings file), the copy of the game it sends, and what it says of each kind of answer, from
// a stand-in board on 127.0.0.1 in this process.
#include "app/board_client.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "temp_folder.h"

namespace {

using namespace std::chrono_literals;

TEST(BoardOptions, TheBoardAndTheNameFromTheCommandLine) {
  struct Case {
    std::vector<std::string_view> args;
    std::optional<std::string> board;  // nothing: a bad command line
    std::optional<std::string> name;
    std::string error;
  };
  const std::string kNotHttp =
      "veltora: --board: the address must start with http:// or https://\n";
  const std::vector<Case> cases = {
      {{"--board", "http://127.0.0.1:8470", "--name", "ann"}, "http://127.0.0.1:8470", "ann", ""},
      {{"--board", "HTTPS://board.example/veltora/"}, "HTTPS://board.example/veltora/", {}, ""},
      {{"--name", "星の子ちゃん"}, {}, "星の子ちゃん", ""},
      {{"--name", "sixteen_letters!"}, {}, "sixteen_letters!", ""},
      {{"--board", "ftp://board.example"}, {}, {}, kNotHttp},
      {{"--board", "board.example:8470"}, {}, {}, kNotHttp},
      {{"--board", "file:///etc/passwd"}, {}, {}, kNotHttp},
      {{"--board", "http://"}, {}, {}, "veltora: --board: the address names no host\n"},
      {{"--board", "http://:8470/"}, {}, {}, "veltora: --board: the address names no host\n"},
      {{"--board", "http://ann:secret@board.example"},
       {},
       {},
       "veltora: --board: the address must not hold a user or password\n"},
      {{"--board", "http://board.example/?distance=9999"},
       {},
       {},
       "veltora: --board: the address must not hold a query or a fragment\n"},
      {{"--board", "http://board.example/\x1b[2J"},
       {},
       {},
       "veltora: --board: the address holds a space, a control or a byte that is not ASCII\n"},
      {{"--board"}, {}, {}, "veltora: --board needs a value\n"},
      {{"--name", ""}, {}, {}, "veltora: --name: the name must be 1 to 16 characters\n"},
      {{"--name", "seventeen_letters"},
       {},
       {},
       "veltora: --name: the name must be 1 to 16 characters\n"},
      {{"--name", "ann\u202Egro"},
       {},
       {},
       "veltora: --name: the name holds a control or format character\n"},
      {{"--name", "ann\tlee"},
       {},
       {},
       "veltora: --name: the name holds a control or format character\n"},
      {{"--name", "\xC0\xAF"}, {}, {}, "veltora: --name: the name is not valid UTF-8\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream err;
    const auto options = veltora::ReadGameOptions(c.args, err);
    const std::string what(c.args.size() > 1 ? c.args[1] : c.args[0]);
    EXPECT_EQ(err.str(), c.error) << what;
    ASSERT_EQ(options.has_value(), c.error.empty()) << what;
    if (options) {
      EXPECT_EQ(options->board, c.board) << what;
      EXPECT_EQ(options->name, c.name) << what;
    }
  }
}

TEST(BoardOptions, TheSettingsFileAndTheCommandLineThatWins) {
  std::ostringstream err;
  const veltora::BoardSettings saved = veltora::ReadBoardSettings(
      "# where my games go\n"
      "\n"
      "  board =  http://127.0.0.1:8470/  \r\n"
      "name=ann\n"
      "name = \xE2\x80\x8B\n"  // a zero-width space: not a name, the one before stays
      "colour = blue\n"
      "board = gopher://old.example\n",
      "board.conf", err);
  EXPECT_EQ(saved.url, "http://127.0.0.1:8470/");
  EXPECT_EQ(saved.name, "ann");
  EXPECT_EQ(err.str(),
            "veltora: board.conf:5: the name holds a control or format character, left out\n"
            "veltora: board.conf:6: not a \"board = URL\" or \"name = NAME\" line, left out\n"
            "veltora: board.conf:7: the address must start with http:// or https://, left out\n");

  const std::vector<std::string_view> own = {"--name", "bob"};
  auto options = veltora::ReadGameOptions(own, err);
  ASSERT_TRUE(options);
  EXPECT_TRUE(veltora::SettleBoard(*options, saved, "board.conf", err));
  EXPECT_EQ(options->board, "http://127.0.0.1:8470/");
  EXPECT_EQ(options->name, "bob");

  // A board and no name anywhere is a bad start, said with where a name goes.
  std::ostringstream noName;
  const std::vector<std::string_view> boardOnly = {"--board", "http://127.0.0.1:1"};
  options = veltora::ReadGameOptions(boardOnly, noName);
  ASSERT_TRUE(options);
  EXPECT_FALSE(veltora::SettleBoard(*options, {}, "board.conf", noName));
  EXPECT_EQ(noName.str(),
            "veltora: a board needs the player's name: --name NAME, or \"name = NAME\" in "
            "board.conf\n");

  // The file's board without a name is left out, said; the game plays on and sends nothing.
  std::ostringstream fileOnly;
  options = veltora::GameOptions{};
  EXPECT_TRUE(
      veltora::SettleBoard(*options, {"http://127.0.0.1:1", std::nullopt}, "board.conf", fileOnly));
  EXPECT_FALSE(options->board);
  EXPECT_EQ(fileOnly.str(),
            "veltora: a board needs the player's name: --name NAME, or \"name = NAME\" in "
            "board.conf; nothing is sent\n");

  // A name alone sends nothing: submitting is the board's setting.
  options = veltora::GameOptions{};
  EXPECT_TRUE(veltora::SettleBoard(*options, {std::nullopt, "ann"}, "board.conf", noName));
  EXPECT_FALSE(options->board);
}

class BoardSettingsFile : public TempFolder {};

TEST_F(BoardSettingsFile, FoundUnderTheConfigFolderAndReadWhenThere) {
  ASSERT_EQ(::setenv("XDG_CONFIG_HOME", root_.c_str(), 1), 0);
  const std::filesystem::path file = veltora::BoardSettingsFile();
  EXPECT_EQ(file, root_ / "veltora" / "board.conf");
  ASSERT_EQ(::setenv("XDG_CONFIG_HOME", "relative/folder", 1), 0);
  ASSERT_EQ(::setenv("HOME", root_.c_str(), 1), 0);
  EXPECT_EQ(veltora::BoardSettingsFile(), root_ / ".config" / "veltora" / "board.conf");

  std::ostringstream err;
  EXPECT_FALSE(veltora::LoadBoardSettings(file, err).url);
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << "board = https://board.example\nname = ann\n";
  const veltora::BoardSettings saved = veltora::LoadBoardSettings(file, err);
  EXPECT_EQ(saved.url, "https://board.example");
  EXPECT_EQ(saved.name, "ann");
  // Not a settings file at all: said, and left out.
  std::ofstream(file, std::ios::trunc) << std::string(70 * 1024, 'x');
  EXPECT_FALSE(veltora::LoadBoardSettings(file, err).url);
  EXPECT_NE(err.str().find("over 64 KiB"), std::string::npos) << err.str();
}

class Store final : public veltora::RecordingSink {
 public:
  void Append(std::string_view lines, bool durable) override {
    text += lines;
    durables += durable ? 1 : 0;
  }
  std::string text;
  int durables = 0;
};

TEST(GameCopy, PassesEverythingOnAndKeepsTheWholeGame) {
  Store store;
  veltora::GameCopySink copy(store);
  copy.Append("game 1.0.0.0 2026-12-26T14:03:07.250+09:00\n", false);
  EXPECT_EQ(copy.FinishedRuns(), 0);
  copy.Append("wait 1200\nclick Form1.Button1\n", false);
  copy.Append("wait 30000\nok\n", true);         // a record window
  copy.Append("wait 900\nclose Form1\n", true);  // the end of the game
  EXPECT_EQ(copy.FinishedRuns(), 1);
  EXPECT_EQ(copy.Text(), store.text);
  EXPECT_FALSE(copy.TooLong());

  // Past what a board takes, the copy is dropped; the store still gets every line.
  const std::size_t kept = store.text.size();
  copy.Append(std::string(veltora::kMostGameBytes, '\n'), false);
  EXPECT_TRUE(copy.TooLong());
  EXPECT_TRUE(copy.Text().empty());
  copy.Append("ok\n", false);
  EXPECT_TRUE(copy.Text().empty());
  EXPECT_EQ(store.text.size(), kept + veltora::kMostGameBytes + 3);
  EXPECT_EQ(store.durables, 2);
}

// A stand-in board on 127.0.0.1: takes one request and answers it with `answer` (or keeps
// the connection open and silent when `answer` is empty).
class StandInBoard {
 public:
  explicit StandInBoard(QByteArray answer) : answer_(std::move(answer)) {
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      QTcpSocket* socket = server_.nextPendingConnection();
      QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
        request_ += socket->readAll();
        const qsizetype end = request_.indexOf("\r\n\r\n");
        const qsizetype length = request_.indexOf("Content-Length: ");
        if (end < 0 || length < 0 || answer_.isEmpty()) {
          return;
        }
        const qsizetype from = length + 16;
        const long long bodyBytes =
            request_.mid(from, request_.indexOf("\r\n", from) - from).toLongLong();
        if (request_.size() - end - 4 >= bodyBytes) {
          socket->write(answer_);
          socket->disconnectFromHost();
        }
      });
    });
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()); }
  std::string Request() const { return request_.toStdString(); }

 private:
  QTcpServer server_;
  QByteArray answer_;
  QByteArray request_;
};

QByteArray Http(const char* status, const QByteArray& body) {
  return QByteArray("HTTP/1.1 ") + status +
         "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
         QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

const std::string kGame = "game 1.0.0.0 2026-12-26T14:03:07.250+09:00\nwait 1200\nclose Form1\n";

class Submitting : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "board_client_tests";
    static char* argv[] = {name, nullptr};
    application_ = new QCoreApplication(argc, argv);
  }
  static QCoreApplication* application_;
};
QCoreApplication* Submitting::application_ = nullptr;

TEST_F(Submitting, TheRanksComeBackAndTheGameIsSentWholeUnderItsName) {
  StandInBoard board(Http("201 Created",
                          R"({"id": 7, "name": "a+b&c", "runs": [
      {"number": 1, "distance": 612, "ended": "2026-12-26T14:13:08", "rank": 3, "centre": false},
      {"number": 2, "distance": 80, "ended": "2026-12-26T14:15:00", "rank": 1,
       "centre": true}]})"));
  std::ostringstream out;
  EXPECT_TRUE(veltora::SubmitGame(board.Url() + "/", "a+b&c", kGame, out, 5s));
  const std::string request = board.Request();
  EXPECT_EQ(request.rfind("POST /games?name=a%2Bb%26c HTTP/1.1\r\n", 0), 0) << request;
  EXPECT_NE(request.find("Content-Type: text/plain; charset=utf-8\r\n"), std::string::npos);
  EXPECT_EQ(request.substr(request.size() - kGame.size()), kGame);
  EXPECT_EQ(out.str(), "veltora: the board at " + board.Url() + " ranked the game as entry 7 (" +
                           board.Url() +
                           "/games/7)\n"
                           "veltora: run 1: 612 m, rank 3\n"
                           "veltora: run 2: 80 m, rank 1 among the centre-star runs\n");
}

TEST_F(Submitting, EveryAnswerThatIsNoRankingIsSaidOnce) {
  struct Case {
    const char* what;
    QByteArray answer;
    std::string said;  // after "veltora: the game was not ranked: "
  };
  const QByteArray kHuge =
      Http("200 OK", "{\"id\": 1, \"runs\": [], \"pad\": \"" + QByteArray(100 * 1024, 'x') + "\"}");
  const std::vector<Case> cases = {
      {"a refusal", Http("422 Unprocessable Entity", R"({"error": "the game finishes no run"})"),
       "the board at B refused it (422): the game finishes no run"},
      {"a refusal whose reason would reach the terminal",
       Http("400 Bad Request", "{\"error\": \"\\u001b[2Jgone\"}"),
       "the board at B refused it (400): \\x1b[2Jgone"},
      {"an overloaded board", Http("503 Service Unavailable", "busy"),
       "the board at B refused it (503): no reason given"},
      {"not JSON", Http("200 OK", "<html>hello</html>"),
       "the board at B answered something that is not a board's answer"},
      {"JSON of another shape",
       Http("201 Created", R"({"id": 7, "runs": [{"number": 1, "distance": "612", "rank": 3}]})"),
       "the board at B answered something that is not a board's answer"},
      {"a rank that is no whole number",
       Http("201 Created",
            R"({"id": 7, "runs": [{"number": 1, "distance": 6, "rank": 2.5, "centre": false}]})"),
       "the board at B answered something that is not a board's answer"},
      {"an endless answer", kHuge, "the board at B answered more than a board's answer"},
      {"no answer at all", QByteArray(), "the board at B did not answer within 1 s"},
  };
  for (const Case& c : cases) {
    StandInBoard board(c.answer);
    std::ostringstream out;
    EXPECT_FALSE(veltora::SubmitGame(board.Url(), "ann", kGame, out, 1s)) << c.what;
    std::string said = c.said;
    said.replace(said.find('B'), 1, board.Url());
    EXPECT_EQ(out.str(), "veltora: the game was not ranked: " + said + "\n") << c.what;
  }
}

TEST_F(Submitting, ABoardThatIsDownIsSaidOnce) {
  std::string url;
  {
    QTcpServer probe;  // a port that was free a moment ago, closed again
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    url = "http://127.0.0.1:" + std::to_string(probe.serverPort());
  }
  std::ostringstream out;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(veltora::SubmitGame(url, "ann", kGame, out, 5s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
  const std::string said = out.str();
  EXPECT_EQ(
      said.rfind("veltora: the game was not ranked: cannot reach the board at " + url + ": ", 0), 0)
      << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

}  // namespace
