// The commands' parameter file, byte for byte against files written by hand
// from its layout: a signed 32-bit count, then one 'CUS5' bag per command.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "command_test_support.h"
#include "io2d_test_support.h"

namespace {

using namespace command_test;

Bytes File(const std::vector<Bytes>& bags, int32_t count) {
  Bytes b = Word(uint32_t(count));
  for (const Bytes& bag : bags) b.insert(b.end(), bag.begin(), bag.end());
  return b;
}

std::vector<Bytes> With(std::vector<Bytes> values, const Bytes& more) {
  values.push_back(more);
  return values;
}

const Bytes kLevel7 = Value(FCC("LEVL"), FCC("UINT"), Word(7));

struct ParameterFile : testing::Test {
  TempFolder folder;
  std::string host = folder.Host("Frame.prefs");
  TestCommand simple{"SIMP", 1, L"Simple"}, tool{"INTE", 2, L"Tool"};

  // A frame that reads the file at its start and writes it at its end.
  void Run(const std::function<void(TestFrame&)>& during = nullptr) {
    TestFrame frame;
    frame.manager.AddCommand(&simple, nullptr);
    frame.manager.AddCommand(&tool, nullptr);
    frame.manager.InitCommands(folder.Path(""), L"Frame.prefs");
    if (during) during(frame);
    frame.manager.RemoveCommands();
  }
  unsigned int Level(TestCommand& c) {
    unsigned int level = 0;
    c.GetCustomData().GetUInt(FCC("LEVL"), level, 0);
    return level;
  }
};

TEST_F(ParameterFile, WrittenAtTheEndInRegistrationOrder) {
  Run([&](TestFrame& frame) {
    simple.GetCustomData().SetUInt(FCC("LEVL"), 7);
    frame.manager.OpenCommand(&tool, 0);
    frame.manager.CloseCommands(VALIDATE_CLOSE, 0);  // 'SWPD' recorded
    frame.manager.OpenCommand(&simple, 0);  // applied and closed at once
  });
  // Every command that closed has 'SWPD', after the values it had.
  const Bytes panelHidden = Value(FCC("SWPD"), FCC("BOOL"), Word(0));
  const Bytes expected =
      File({Bag(With(With(Stamp("SIMP", 1), kLevel7), panelHidden)), Bag(With(Stamp("INTE", 2), panelHidden))}, 2);
  EXPECT_EQ(ReadBytes(host), expected);
}

TEST_F(ParameterFile, ReadAtTheStart) {
  const struct {
    const char* what;
    Bytes file;
    unsigned int simpleLevel, toolLevel;
    bool setAside;
  } cases[] = {
      {"both records", File({Bag(With(Stamp("SIMP", 1), kLevel7)), Bag(With(Stamp("INTE", 2), kLevel7))}, 2), 7, 7,
       false},
      {"other version", File({Bag(With(Stamp("SIMP", 1, 2), kLevel7))}, 1), 0, 0, false},
      {"other group", File({Bag(With(Stamp("SIMP", 1, 1, FCC("GRUP")), kLevel7))}, 1), 0, 0, false},
      {"unknown id and id 0",
       File({Bag(With(Stamp("SIMP", 9), kLevel7)), Bag(With(Stamp("SIMP", 0), kLevel7)),
             Bag(With(Stamp("INTE", 2), kLevel7))},
            3),
       0, 7, false},
      {"no 'COID'", File({Bag({kLevel7})}, 1), 0, 0, false},
      {"count 3, two records", File({Bag(With(Stamp("SIMP", 1), kLevel7)), Bag(With(Stamp("INTE", 2), kLevel7))}, 3),
       7, 7, true},
      {"second record cut short",
       [] {
         Bytes f = File({Bag(With(Stamp("SIMP", 1), kLevel7)), Bag(With(Stamp("INTE", 2), kLevel7))}, 2);
         f.resize(f.size() - 5);
         return f;
       }(),
       7, 0, true},
      {"negative count", File({}, -1), 0, 0, true},
      {"not a bag", Bytes{1, 0, 0, 0, 'X', 'Y', 'Z', 'W', 0, 0, 0, 0}, 0, 0, true},
      {"empty file", Bytes{}, 0, 0, true},
  };
  for (const auto& c : cases) {
    WriteBytes(host, c.file);
    std::remove((host + ".bad").c_str());
    simple.GetCustomData().RemoveAll();
    tool.GetCustomData().RemoveAll();
    unsigned int simpleLevel = 99, toolLevel = 99;
    testing::internal::CaptureStderr();
    Run([&](TestFrame&) {
      simpleLevel = Level(simple);
      toolLevel = Level(tool);
      if (c.setAside) {
        // The damaged file is kept aside, the records read before the
        // damage stay as the file.
        EXPECT_EQ(ReadBytes(host + ".bad"), c.file) << c.what;
      }
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;  // no message
    EXPECT_EQ(simpleLevel, c.simpleLevel) << c.what;
    EXPECT_EQ(toolLevel, c.toolLevel) << c.what;
    struct stat info;
    EXPECT_EQ(stat((host + ".bad").c_str(), &info) == 0, c.setAside) << c.what;
  }
}

TEST_F(ParameterFile, DamagedFileKeepsTheRecordsReadBeforeTheDamage) {
  const Bytes records = File({Bag(With(Stamp("SIMP", 1), kLevel7)), Bag(With(Stamp("INTE", 2), kLevel7))}, 3);
  WriteBytes(host, records);
  TestFrame frame;
  frame.manager.AddCommand(&simple, nullptr);
  frame.manager.InitCommands(folder.Path(""), L"Frame.prefs");
  EXPECT_EQ(ReadBytes(host + ".bad"), records);
  EXPECT_EQ(ReadBytes(host), File({Bag(With(Stamp("SIMP", 1), kLevel7)), Bag(With(Stamp("INTE", 2), kLevel7))}, 2));
  frame.manager.RemoveCommands();
}

TEST_F(ParameterFile, NothingWrittenWithoutCommandsOrWhenTheWriteFails) {
  {
    TestFrame frame;
    frame.manager.InitCommands(folder.Path(""), L"Frame.prefs");
    frame.manager.RemoveCommands();
  }
  struct stat info;
  EXPECT_NE(stat(host.c_str(), &info), 0);  // no file made

  // The first run without a file keeps the defaults, the next one reads
  // what the first wrote.
  Run([&](TestFrame&) { simple.GetCustomData().SetUInt(FCC("LEVL"), 7); });
  simple.GetCustomData().RemoveAll();
  Run([&](TestFrame&) { EXPECT_EQ(Level(simple), 7u); });

  // A save that fails half-way (here at a file-size limit) leaves the file
  // as it was.
  const Bytes before = ReadBytes(host);
  ASSERT_GT(before.size(), 100u);
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit oldLimit{};
  getrlimit(RLIMIT_FSIZE, &oldLimit);
  rlimit small = oldLimit;
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Run([&](TestFrame&) { simple.GetCustomData().SetString(FCC("TEXT"), String(L'x', 500)); });
  setrlimit(RLIMIT_FSIZE, &oldLimit);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(ReadBytes(host), before);

  // A save whose file cannot be replaced (a folder stands in its place)
  // leaves what stands there.
  const std::string folderPath = folder.Host("Folder.prefs");
  ASSERT_EQ(mkdir(folderPath.c_str(), 0700), 0);
  WriteBytes(folderPath + "/kept", Bytes{1, 2, 3});
  {
    TestFrame frame;
    frame.manager.AddCommand(&simple, nullptr);
    frame.manager.InitCommands(folder.Path(""), L"Folder.prefs");
    frame.manager.RemoveCommands();
  }
  EXPECT_EQ(ReadBytes(folderPath + "/kept"), (Bytes{1, 2, 3}));
}

}  // namespace
