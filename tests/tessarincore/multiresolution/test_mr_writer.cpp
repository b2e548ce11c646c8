/*
 * Saves small objects through CMRWriter and checks the result on disk, either byte by byte or by
 * reading it back. A save follows one path: set the flags, add objects with SetMRData, close the
 * collection with CollectEnd, then call SaveMR, which uses the objects up. Layered scenes repeat
 * this after each StartLayer and finish with SaveLayers. The tests work in Scratch folders and
 * compare the complete list of files, so leftovers count as failures too. The last test runs its
 * failing save in a child process, because the file-size limit it needs would otherwise hold for
 * the whole test program.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "mr_family_support.h"

using namespace mrtest;

namespace {

SplitStream Example() {
  SplitStream s;
  s.header = ExampleHeader();
  s.data = kExample;
  return s;
}

// Copies the bytes instead of casting the pointer, since a field may start at an address not
// aligned for its type. The caller must make sure that 4 bytes are there.
uint32_t U32(const Bytes& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, &b[at], 4);
  return v;
}
uint64_t U64(const Bytes& b, size_t at) {
  uint64_t v;
  std::memcpy(&v, &b[at], 8);
  return v;
}

}  // namespace

// One object, single file, interleaved: header chunk, ENDH, BKHD around one
// BKHE, then BKDA holding the object's data block as it is.
TEST(MRWriter, SingleInterleavedFileLaysOutItsChunks) {
  Scratch scratch("w_layout");
  CMRWriter* w = new CMRWriter;
  w->SetFlags(MRMGR_SINGLE_FILE | MRMGR_NO_SHELL_DATA, true);
  EXPECT_EQ(w->SetMRData(Creator(Example()), 40), 1u);
  ASSERT_TRUE(w->CollectEnd());
  ASSERT_TRUE(w->SaveMR(scratch.Path("one.mr")));
  EXPECT_EQ(w->GetObjectCount(), 0u);
  EXPECT_FALSE(w->SaveMR(scratch.Path("again.mr")));  // the objects were consumed
  DeleteMe(w);
  EXPECT_EQ(scratch.Files(), std::vector<std::string>{"one.mr"});

  const Bytes f = ReadBytes(scratch.dir / "one.mr");
  ASSERT_GT(f.size(), 16u);
  EXPECT_EQ(U32(f, 0), 1u);
  EXPECT_EQ(U32(f, 4), 0u);
  // A chunk starts with a head of 16 bytes: the tag at 0 and the length of its content, 64 bits
  // wide, at 8. The next chunk therefore begins at 16 plus that length.
  size_t at = 16 + size_t(U64(f, 8));
  CCustomData bag;
  ASSERT_TRUE(bag.SerializeFromData(&f[16], U64(f, 8)));
  unsigned long long total = 0;
  ASSERT_TRUE(bag.GetULongInt(mrfkey::SCMZ, total));
  // The total counts the 16 bytes of the BKDA head along with the data.
  EXPECT_EQ(total, 16u + kExample.size());
  unsigned int flags = 0;
  bag.GetUInt(mrfkey::FLGS, flags);
  EXPECT_EQ(flags, unsigned(MRMGR_SINGLE_FILE | MRMGR_NO_SHELL_DATA));
  EXPECT_EQ(U32(f, at), mrtag::ENDH);
  EXPECT_EQ(U64(f, at + 8), 0u);
  // ENDH has no content, so stepping over its head is enough.
  at += 16;
  EXPECT_EQ(U32(f, at), mrtag::BKHD);
  const uint64_t headers = U64(f, at + 8);
  EXPECT_EQ(U32(f, at + 16), mrtag::BKHE);
  // BKHD encloses the whole BKHE chunk, so its length is that of the BKHE content plus 16 for the
  // inner head.
  EXPECT_EQ(U64(f, at + 24) + 16, headers);
  at += 16 + size_t(headers);
  EXPECT_EQ(U32(f, at), mrtag::BKDA);
  EXPECT_EQ(U64(f, at + 8), kExample.size());
  // Taking the rest of the file also proves that nothing follows the data.
  EXPECT_EQ(Bytes(f.begin() + long(at + 16), f.end()), kExample);
}

// Raw separate files: the data file of object k is one BKDA chunk, and
// MROF holds its length.
TEST(MRWriter, RawSeparateFilesAreNamedPerObject) {
  Scratch scratch("w_raw");
  FamilyOptions o;
  o.flags |= MRMGR_RAW_DATA;
  ASSERT_TRUE(WriteFamily(scratch, scratch.Path("scene.mr"), o));
  EXPECT_EQ(scratch.Files(), (std::vector<std::string>{"scene.mr", "scene.mr.1.0", "scene.mr.2.0", "scene.mr.3.0"}));
  const Bytes d2 = ReadBytes(scratch.dir / "scene.mr.2.0");
  EXPECT_EQ(U32(d2, 0), mrtag::BKDA);
  // Files are numbered from 1 and Streams() from 0, so file 2 holds stream 1 after its 16-byte
  // head.
  EXPECT_EQ(Bytes(d2.begin() + 16, d2.end()), Streams()[1].data);
}

TEST(MRWriter, ScatteredFilesAreCutIntoPieces) {
  Scratch scratch("w_scatter");
  FamilyOptions o;
  o.flags |= MRMGR_SCATTERED;
  o.scatter = 100;  // raised to 4096
  ASSERT_TRUE(WriteFamily(scratch, scratch.Path("scene.mr"), o));
  // The pieces together form one data file with a single 16-byte head, so the head is counted once
  // and not per object.
  uint64_t total = 16;
  for (const SplitStream& s : Streams()) total += s.data.size();
  // Rounds up: 4096 bytes make (4096 + 4095) / 4096 = 1 piece, 4097 bytes make 2.
  const size_t pieces = size_t((total + 4095) / 4096);
  size_t found = 0;
  uint64_t bytes = 0;
  for (const std::string& f : scratch.Files())
    if (f.rfind("scene.mr.", 0) == 0) {
      ++found;
      bytes += fs::file_size(scratch.dir / f);
      EXPECT_LE(fs::file_size(scratch.dir / f), 4096u);
    }
  EXPECT_EQ(found, pieces);
  EXPECT_EQ(bytes, total);
  EXPECT_FALSE(fs::exists(scratch.dir / "scene.mr.tmp"));
}

TEST(MRWriter, RefusedSavesLeaveNoFiles) {
  Scratch scratch("w_refused");
  {
    // No object: false and no header file.
    CMRWriter* w = new CMRWriter;
    w->SetFlags(MRMGR_NO_SHELL_DATA, true);
    ASSERT_TRUE(w->CollectEnd());
    EXPECT_FALSE(w->SaveMR(scratch.Path("none.mr")));
    DeleteMe(w);
  }
  {
    // Every data size 0: the files written are deleted.
    CMRWriter* w = new CMRWriter;
    w->SetFlags(MRMGR_NO_SHELL_DATA, true);
    SplitStream empty = Example();
    empty.data.clear();
    auto* c = new CMRContractionsCreator;
    w->SetMRData(c, 4096);
    ASSERT_TRUE(w->CollectEnd());
    EXPECT_FALSE(w->SaveMR(scratch.Path("empty.mr")));
    DeleteMe(w);
  }
  {
    // A bucket of 0 for an object with data would never end.
    CMRWriter* w = new CMRWriter;
    w->SetFlags(MRMGR_NO_SHELL_DATA, true);
    w->SetMRData(Creator(Example()), 0);
    ASSERT_TRUE(w->CollectEnd());
    EXPECT_FALSE(w->SaveMR(scratch.Path("bucket0.mr")));
    DeleteMe(w);
  }
  {
    // Scattered without a piece size.
    CMRWriter* w = new CMRWriter;
    w->SetFlags(MRMGR_NO_SHELL_DATA | MRMGR_SCATTERED, true);
    w->SetMRData(Creator(Example()), 4096);
    ASSERT_TRUE(w->CollectEnd());
    EXPECT_FALSE(w->SaveMR(scratch.Path("piece0.mr")));
    DeleteMe(w);
  }
  {
    // The shell file is required unless its data is left out.
    CMRWriter* w = new CMRWriter;
    w->SetMRData(Creator(Example()), 4096);
    w->SetShellFilePath(scratch.Path("missing.txt"));
    // Here the collection itself fails, before any save is tried.
    EXPECT_FALSE(w->CollectEnd());
    DeleteMe(w);
  }
  // Checked once after the cases, which share the folder, so a file left by any of them fails
  // here.
  EXPECT_EQ(scratch.Files(), std::vector<std::string>{});
}

// Texture paths stay as given (a lower-cased path names no file here); the
// stored names are lower case; the same file in another case is listed once.
TEST(MRWriter, BitmapPathsAreKeptAndTheirNamesStoredInLowerCase) {
  Scratch scratch("w_bitmaps");
  WriteBytes(scratch.dir / "Brick.PNG", Bytes{1, 2, 3});
  CMRWriter* w = new CMRWriter;
  w->SetFlags(MRMGR_NO_SHELL_DATA | MRMGR_SINGLE_FILE, true);
  EXPECT_TRUE(w->AddBitmapFile(scratch.Path("Brick.PNG")));
  // Adding the same file again still returns true; GetBitmapPaths below shows that it was not
  // listed twice.
  EXPECT_TRUE(w->AddBitmapFile(scratch.Path("Brick.PNG")));
  EXPECT_FALSE(w->AddBitmapFile(scratch.Path("none.png")));
  w->SetMRData(Creator(Example()), 4096);
  ASSERT_TRUE(w->CollectEnd());
  CCustomData::CStringArray names;
  EXPECT_EQ(w->GetBitmapPaths(names), 1u);
  EXPECT_EQ(std::wstring(names[0]), L"brick.png");
  ASSERT_TRUE(w->SaveMR(scratch.Path("scene.mr")));
  DeleteMe(w);
  ReadSession s;
  ASSERT_TRUE(s.Start(scratch.Path("scene.mr"), scratch.Out()));
  // The picture comes out under its stored lower-case name with its bytes unchanged.
  EXPECT_EQ(ReadBytes(scratch.dir / "out" / "brick.png"), (Bytes{1, 2, 3}));
}

TEST(MRWriter, LayeredSceneWritesOneFamilyPerLayerAndTheList) {
  Scratch scratch("w_layers");
  CMRWriter* w = new CMRWriter;
  w->SetFlags(MRMGR_NO_SHELL_DATA | MRMGR_SINGLE_FILE, true);
  for (int layer = 0; layer < 3; ++layer) {
    // The first value differs per layer so that the lines of the list can be told apart. The last,
    // 1e-7, is too small for six decimals and is listed as 0.000000.
    const float box[6] = {float(layer), 0.5f, -1.25f, 2, 3, 1e-7f};
    w->StartLayer(0, box);
    w->CollectBegin();
    w->SetMRData(Creator(Example()), 4096);
    ASSERT_TRUE(w->CollectEnd());
    // The same path is given for each layer; the writer puts the layer's number in front of the
    // name, so no layer overwrites another.
    ASSERT_TRUE(w->SaveMR(scratch.Path("scene.mr")));
  }
  ASSERT_TRUE(w->SaveLayers(scratch.Path("scene.mr")));
  DeleteMe(w);
  EXPECT_EQ(scratch.Files(),
            (std::vector<std::string>{"Layer0_scene.mr", "Layer1_scene.mr", "Layer2_scene.mr", "scene.mrl"}));
  const Bytes list = ReadBytes(scratch.dir / "scene.mrl");
  EXPECT_EQ(std::string(list.begin(), list.end()),
            "3\r\n"
            "Layer0_scene.mr 0.000000 0.500000 -1.250000 2.000000 3.000000 0.000000\r\n"
            "Layer1_scene.mr 1.000000 0.500000 -1.250000 2.000000 3.000000 0.000000\r\n"
            "Layer2_scene.mr 2.000000 0.500000 -1.250000 2.000000 3.000000 0.000000\r\n");
  CMRArray<MRLayerInfo> layers;
  ASSERT_EQ(CMRReader::LoadMRLayerFile(scratch.Path("scene.mrl").c_str(), layers), 3u);
  ReadSession s;
  ASSERT_TRUE(s.Start(std::wstring(layers[2].name), scratch.Out()));
  EXPECT_TRUE(s.objects[0]->IsComplete());
}

TEST(MRWriter, ZippedLayersShareOneArchive) {
  Scratch scratch("w_ziplayers");
  CMRWriter* w = new CMRWriter;
  w->SetFlags(MRMGR_NO_SHELL_DATA | MRMGR_ZIP, true);
  for (int layer = 0; layer < 2; ++layer) {
    w->StartLayer(0, nullptr);
    w->CollectBegin();
    w->SetMRData(Creator(Example()), 4096);
    ASSERT_TRUE(w->CollectEnd());
    ASSERT_TRUE(w->SaveMR(scratch.Path("scene.mr")));
  }
  ASSERT_TRUE(w->SaveLayers(scratch.Path("scene.mr")));
  DeleteMe(w);
  EXPECT_EQ(scratch.Files(), std::vector<std::string>{"scene.mrz"});
  CMRArray<MRLayerInfo> layers;
  ASSERT_EQ(CMRReader::LoadMRLayerFile(scratch.Path("scene.mrz").c_str(), layers), 2u);
  EXPECT_EQ(std::wstring(layers[1].name), L"Layer1_scene.mr");
  CMRReader* r = new CMRReader;
  // One archive holds several layers, so the layer's name is needed to pick one.
  ASSERT_TRUE(r->LoadMR(scratch.Path("scene.mrz").c_str(), layers[1].name, scratch.Out().c_str()));
  // Held by pointer so that the test can destroy it before it waits for the files to go.
  auto object = std::make_unique<VectorObject>();
  VectorObject& o = *object;
  ASSERT_TRUE(r->BuildBegin());
  ASSERT_TRUE(r->BuildAddObject(1, &o));
  ASSERT_TRUE(r->BuildEnd(0));
  // The data may still be arriving after BuildEnd, so the result is polled; the deadline keeps a
  // stalled download from hanging the test.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (r->GetDownloadResult(MRFILE_DATA) == MRDOWNLOAD_MORE && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(r->GetDownloadResult(MRFILE_DATA), MRDOWNLOAD_DONE);
  EXPECT_EQ(o.SetObjectRatio(1, 0, MRRATIO_RATIO), 4);
  DeleteMe(r);
  object.reset();  // the test's last share of the reader
  // The entries taken out of the archive are gone again once the reader
  // goes; a download thread may still hold its share for a moment.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!scratch.Files("out").empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(scratch.Files("out"), std::vector<std::string>{});
}

TEST(MRWriter, BucketSizesHaveAFloor) {
  CMRWriter* w = new CMRWriter;
  w->SetInterleavedBucketSize(100);
  EXPECT_EQ(w->GetInterleavedBucketSize(), 4096u);
  w->SetFlags(MRMGR_SCATTERED, true);
  w->SetScatteredBucketSize(MRFILE_DATA, 0);
  EXPECT_EQ(w->GetScatteredBucketSize(MRFILE_DATA), 4096u);
  DeleteMe(w);
}

// A save cut short by a file-size limit (in a child that, as the program
// does, ignores SIGXFSZ) fails and leaves the family written before as it
// was, with no temporary file beside it.
TEST(MRWriter, SaveCutShortKeepsTheEarlierFamily) {
  struct Case {
    const char* name;
    unsigned int flags;
    unsigned int scatter;
  };
  const Case cases[] = {{"single file", MRMGR_SINGLE_FILE, 0},
                        {"header and data", 0, 0},
                        {"raw data per object", MRMGR_RAW_DATA, 0},
                        {"scattered", MRMGR_SCATTERED, 4096}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch("w_cut");
    FamilyOptions o;
    o.flags |= c.flags;
    o.scatter = c.scatter;
    ASSERT_TRUE(WriteFamily(scratch, scratch.Path("scene.mr"), o));
    const std::vector<std::string> files = scratch.Files();
    std::vector<Bytes> before;
    // Half the size of the largest file becomes the limit, so at least that file cannot be written
    // in full.
    uintmax_t largest = 0;
    for (const std::string& f : files) {
      before.push_back(ReadBytes(scratch.dir / f));
      largest = std::max<uintmax_t>(largest, before.back().size());
    }
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // With the signal ignored, a write past the limit returns an error to the writer instead of
      // ending the child.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{rlim_t(largest / 2), rlim_t(largest / 2)};
      setrlimit(RLIMIT_FSIZE, &limit);
      // The code is turned round: 0 means that the save failed, as wanted. _exit runs no
      // destructors, so the child does not clean up the Scratch folder that the parent still has
      // to examine.
      _exit(WriteFamily(scratch, scratch.Path("scene.mr"), o) ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code, so this comes before the code is read.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reported success";
    // An equal list of names rules out a leftover temporary file; the loop after it compares the
    // contents.
    EXPECT_EQ(scratch.Files(), files);
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(ReadBytes(scratch.dir / files[i]), before[i]) << files[i];
  }
}
