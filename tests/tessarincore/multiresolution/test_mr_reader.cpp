/*
 * Writes multiresolution files into scratch folders, reads them back through CMRReader and
 * compares geometry, textures and download results with what went in. Some files come from the
 * writer, others are put together chunk by chunk to hold damaged or hostile content. A reader is
 * loaded first, then objects are attached between BuildBegin and BuildEnd; data then arrives
 * either inside that last step or on the threads of the global CMRDownloader. That downloader and
 * its lock are shared by the whole process, so tests that depend on timing hold the lock or start
 * with a fresh pool.
 */
#include <gtest/gtest.h>

#include "qorltools/services/custom_thread.h"

#include <cstring>

#include "mr_family_support.h"
#include "tests/platform/net/local_http_server.h"
#include "tessarincore/multiresolution/mr_writer.h"

using namespace mrtest;

namespace {

// One row of the round trip: flags and scatter shape what is written, while readFlags only changes
// how the same file is read.
struct Layout {
  const char* name;
  unsigned int flags;
  unsigned int scatter;
  unsigned int readFlags;
};

// The bytes depend only on length and seed, so a test can rebuild the expected content instead of
// keeping a copy. With seed 1 they begin 0, 16, 32, 49.
Bytes Pattern(size_t n, unsigned seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>((i * 131 + seed) >> 3);
  return b;
}

}  // namespace

// Every layout the writer makes reads back, synchronously or through the
// download threads, to the geometry of the streams it was given.
TEST(MRFamilyRoundTrip, EveryLayoutDecodesToTheSameGeometry) {
  const Layout layouts[] = {
      {"single_interleaved", MRMGR_SINGLE_FILE, 0, 0},
      {"single_interleaved_threaded", MRMGR_SINGLE_FILE, 0, MRMGR_THREADED_READ},
      {"single_raw", MRMGR_SINGLE_FILE | MRMGR_RAW_DATA, 0, 0},
      {"single_raw_threaded", MRMGR_SINGLE_FILE | MRMGR_RAW_DATA, 0, MRMGR_THREADED_READ},
      {"separate_interleaved", 0, 0, 0},
      {"separate_raw", MRMGR_RAW_DATA, 0, 0},
      {"scattered_interleaved", MRMGR_SCATTERED, 4096, 0},
      {"scattered_raw", MRMGR_SCATTERED | MRMGR_RAW_DATA, 5000, 0},
      {"zip_interleaved", MRMGR_ZIP, 0, 0},
      {"zip_scattered_raw", MRMGR_ZIP | MRMGR_SCATTERED | MRMGR_RAW_DATA, 4096, 0},
  };
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    Scratch scratch(l.name);
    FamilyOptions o;
    o.flags |= l.flags;
    o.scatter = l.scatter;
    o.bitmaps = {{"Wood.PNG", Pattern(7000, 1)}, {"stone.png", Pattern(300, 2)}};
    ASSERT_TRUE(WriteFamily(scratch, scratch.Path("scene.mr"), o));
    const bool zip = (l.flags & MRMGR_ZIP) != 0;
    // The zip layouts are written under the name scene.mr too, but the file to open then ends in
    // .mrz.
    const std::wstring path = scratch.Path(zip ? "scene.mrz" : "scene.mr");
    ReadSession s;
    ASSERT_TRUE(s.Start(path, scratch.Out(), l.readFlags));
    // Separate files go through the download threads even without MRMGR_THREADED_READ; only a
    // single local file read without that flag is finished when Start returns, so there is nothing
    // to wait for.
    const bool threaded = l.readFlags || !(l.flags & MRMGR_SINGLE_FILE);
    if (threaded) {
      EXPECT_EQ(s.Wait(), MRDOWNLOAD_DONE);
    }
    // Outside a single file the textures are a stream of their own, which may end before or after
    // the data, so it is awaited separately before the files are compared.
    if (!(l.flags & MRMGR_SINGLE_FILE)) {
      EXPECT_EQ(s.Wait(MRFILE_BITMAP), MRDOWNLOAD_DONE);
    }
    ExpectGeometryOfStreams(s);
    // Textures arrive under their lower-case names with their bytes.
    EXPECT_EQ(ReadBytes(scratch.dir / "out" / "wood.png"), Pattern(7000, 1));
    EXPECT_EQ(ReadBytes(scratch.dir / "out" / "stone.png"), Pattern(300, 2));
    // The user's texture files are left alone.
    EXPECT_TRUE(fs::exists(scratch.dir / "Wood.PNG"));
  }
}

TEST(MRReader, LocalSingleFileIsReadInsideBuildEnd) {
  Scratch scratch("sync");
  FamilyOptions o;
  o.flags |= MRMGR_SINGLE_FILE;
  ASSERT_TRUE(WriteFamily(scratch, scratch.Path("scene.mr"), o));
  ReadSession s;
  ASSERT_TRUE(s.Start(scratch.Path("scene.mr"), scratch.Out()));
  // Nothing went to the downloader: the data is all there at once.
  EXPECT_FALSE(CMRDownloader::GetGlobalMRDownloader()->IsRegistered(s.reader->GetMRFileID(MRFILE_DATA)));
  // A reader takes two neighbouring identifiers, the data stream's first and the bitmap stream's
  // after it.
  EXPECT_EQ(s.reader->GetMRFileID(MRFILE_BITMAP), s.reader->GetMRFileID(MRFILE_DATA) + 1);
  ExpectGeometryOfStreams(s);
}

TEST(MRReader, LoadingRefusesWhatIsNotAHeaderFile) {
  Scratch scratch("load");
  WriteBytes(scratch.dir / "scene.mrl", Bytes{'1', '\r', '\n'});
  // Four bytes cannot hold even the 16-byte header of a chunk.
  WriteBytes(scratch.dir / "short.mr", Bytes{1, 0, 0, 0});
  // A well formed header chunk whose bag names no object.
  CCustomData empty;
  empty.SetUInt(mrfkey::FLGS, 0);
  unsigned long long n = 0;
  void* bag = empty.SerializeToData(n);
  {
    CXFile f(scratch.Path("noobject.mr").c_str(), CXFile::modeCreate | CXFile::modeWrite | CXFile::typeBinary);
    MRWriteChunk(f, mrtag::HEADER, bag, n);
  }
  CCustomData::Free(bag);
  // One reader goes through the four failures in turn and must still have no stream identifier at
  // the end; 0 means none.
  CMRReader* r = new CMRReader;
  for (const char* name : {"scene.mrl", "short.mr", "noobject.mr", "missing.mr"})
    EXPECT_FALSE(r->LoadMR(scratch.Path(name).c_str(), nullptr, scratch.Out().c_str())) << name;
  EXPECT_EQ(r->GetMRFileID(MRFILE_DATA), 0u);
  DeleteMe(r);
}

TEST(MRReader, AttachingChecksTheIdentifierBeforeBindingTheObject) {
  Scratch scratch("attach");
  FamilyOptions o;
  o.flags |= MRMGR_SINGLE_FILE;
  ASSERT_TRUE(WriteFamily(scratch, scratch.Path("scene.mr"), o));
  CMRReader* r = new CMRReader;
  ASSERT_TRUE(r->LoadMR(scratch.Path("scene.mr").c_str(), nullptr, scratch.Out().c_str()));
  ASSERT_TRUE(r->BuildBegin());
  VectorObject a, b;
  // The refused BuildEnd does not close the build: attaching an object and ending it again succeed
  // below.
  EXPECT_FALSE(r->BuildEnd(0));  // no object attached
  // The family has three objects numbered from 1, so 0 and 4 lie just outside the range on either
  // side. A refused object must stay unbound, which the reader check below confirms.
  EXPECT_FALSE(r->BuildAddObject(0, &a));
  EXPECT_FALSE(r->BuildAddObject(4, &a));
  EXPECT_EQ(a.GetReader(), nullptr);
  EXPECT_TRUE(r->BuildAddObject(2, &b));
  EXPECT_EQ(b.GetReader(), r);
  EXPECT_EQ(b.GetMRID(), 2u);
  EXPECT_TRUE(r->BuildEnd(0));
  // Complete at once, because a single local file is read before BuildEnd returns.
  EXPECT_TRUE(b.IsComplete());
  CMRArray<CMRBaseObject*> list;
  EXPECT_EQ(r->GetObjects(list), 1u);
  DeleteMe(r);  // b still holds a share
}

TEST(MRReader, DamagedHeaderFilesFailWithoutHanging) {
  Scratch scratch("damaged");
  const SplitStream& s = Streams()[1];
  const Bytes hb = s.header.Build();
  // flags, MROF, a BKDA size, whether the object header run is cut short
  struct Case {
    const char* name;
    unsigned int flags;
    uint64_t mrof;
    uint64_t dataSize;
    bool cutHeaders;
  } cases[] = {
      {"slice0", MRMGR_SINGLE_FILE, 0, s.data.size(), false},
      {"hugeChunk", MRMGR_SINGLE_FILE | MRMGR_RAW_DATA, 0, 1ull << 60, false},
      {"cutHeaders", MRMGR_SINGLE_FILE, 4096, s.data.size(), true},
  };
  // The rows damage one thing each: an MROF of 0 in an interleaved file, a data chunk that claims
  // 2^60 bytes, and an object header chunk with an empty payload.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path p = scratch.dir / (std::string(c.name) + ".mr");
    {
      CXFile f(W(p).c_str(), CXFile::modeCreate | CXFile::modeReadWrite | CXFile::typeBinary);
      CCustomData h;
      h.SetUInt(mrfkey::FLGS, c.flags);
      uint64_t mrof = c.mrof;
      h.SetArray(mrfkey::MROF, &mrof, 1, 8);
      unsigned long long n = 0;
      void* b = h.SerializeToData(n);
      MRWriteChunk(f, mrtag::HEADER, b, n);
      CCustomData::Free(b);
      MRWriteChunk(f, mrtag::ENDH, nullptr, 0);
      // BKHE lies inside BKHD, so the outer chunk is ended only after the inner one is written,
      // and before the position of the data chunk is taken.
      const unsigned long long at = MRBeginChunk(f, mrtag::BKHD);
      MRWriteChunk(f, mrtag::BKHE, hb.data(), c.cutHeaders ? 0 : hb.size());
      MREndChunk(f, at);
      const uint64_t dataAt = f.GetPosition();
      // The chunk header alone, whatever size it claims.
      unsigned char chunk[16] = {};
      const uint32_t tag = mrtag::BKDA;
      // The chunk header is put together by hand since MRWriteChunk is given the real payload
      // along with its size. The tag fills bytes 0 to 3 and the size bytes 8 to 15; bytes 4 to 7
      // stay zero.
      std::memcpy(chunk, &tag, 4);
      std::memcpy(chunk + 8, &c.dataSize, 8);
      f.Write(chunk, 16);
      f.Write(s.data.data(), unsigned(s.data.size()));
      if (c.flags & MRMGR_RAW_DATA) {
        // A raw file's MROF holds the position of its data chunk, known only once the chunks
        // before it are written. The header chunk is therefore written again over the first one.
        // It must keep its length, or it would run into the chunk that follows; MROF stays a
        // single 8-byte value for that reason.
        f.Seek(0, CXFile::begin);
        mrof = dataAt;
        h.SetArray(mrfkey::MROF, &mrof, 1, 8);
        b = h.SerializeToData(n);
        MRWriteChunk(f, mrtag::HEADER, b, n);
        CCustomData::Free(b);
      }
    }
    // Each file is read both ways. The direct read meets the damage inside Start, which must
    // return false. The threaded read may start, and then the stream has to end as failed instead
    // of leaving Wait without an answer.
    for (unsigned int extra : {0u, unsigned(MRMGR_THREADED_READ)}) {
      ReadSession session;
      const bool started = session.Start(W(p), scratch.Out(), extra);
      if (started && extra) {
        EXPECT_EQ(session.Wait(), MRDOWNLOAD_FAILED);
      }
      if (!extra) {
        EXPECT_FALSE(started);
      }
      // Object headers are needed before any data is read, so this damage stops the start in both
      // modes.
      if (c.cutHeaders) {
        EXPECT_FALSE(started);
      }
    }
  }
}

// Bitmap names come from the file: only bare names are written, into the
// extract folder.
TEST(MRReader, BitmapNamesThatLeaveTheExtractFolderAreRefused) {
  Scratch scratch("names");
  const SplitStream& s = Streams()[2];
  const Bytes hb = s.header.Build();
  const fs::path p = scratch.dir / "scene.mr";
  {
    CXFile f(W(p).c_str(), CXFile::modeCreate | CXFile::modeReadWrite | CXFile::typeBinary);
    CCustomData h;
    h.SetUInt(mrfkey::FLGS, MRMGR_SINGLE_FILE);
    uint64_t mrof = 4096;
    h.SetArray(mrfkey::MROF, &mrof, 1, 8);
    CCustomData::CStringArray names;
    // Two names climb or name a parent folder, one is absolute, and only the last is a bare file
    // name.
    for (const wchar_t* n : {L"../x", L"/tmp/abs.png", L"..", L"ok.png"}) names.Add(n);
    h.SetStringArray(mrfkey::BMAP, names);
    h.SetUInt(mrfkey::BMSZ, 4);
    h.SetString(mrfkey::SHPA, L"../shell.txt");
    h.SetBinary(mrfkey::SHDA, "shell", 5);
    unsigned long long n = 0;
    void* b = h.SerializeToData(n);
    MRWriteChunk(f, mrtag::HEADER, b, n);
    CCustomData::Free(b);
    const unsigned long long bm = MRBeginChunk(f, mrtag::BMHE);
    // One payload for each name, in the same order. The reader has to pass over the three refused
    // ones to reach the bytes of ok.png.
    for (int i = 0; i < 4; ++i) MRWriteChunk(f, mrtag::BMDA, "data", 4);
    MREndChunk(f, bm);
    MRWriteChunk(f, mrtag::ENDH, nullptr, 0);
    const unsigned long long at = MRBeginChunk(f, mrtag::BKHD);
    MRWriteChunk(f, mrtag::BKHE, hb.data(), hb.size());
    MREndChunk(f, at);
    MRWriteChunk(f, mrtag::BKDA, s.data.data(), s.data.size());
  }
  ReadSession session;
  // The extract folder lies one level below the scratch folder, so a file written through "../"
  // would still land where the listings below can see it.
  ASSERT_TRUE(session.Start(W(p), W(scratch.dir / "x") + L"/"));
  EXPECT_EQ(scratch.Files("x"), std::vector<std::string>{"ok.png"});
  // Neither shell.txt nor a stray bitmap may appear beside the scene file.
  EXPECT_EQ(scratch.Files(), std::vector<std::string>{"scene.mr"});
  EXPECT_TRUE(session.reader->ExtractShellFile().IsEmpty());
  // Refused names cost only their own files; the object data after them is still read to the end.
  EXPECT_TRUE(session.objects[0]->IsComplete());
}

// The second bitmap's chunk header falls 10 + 6 bytes across two packets.
TEST(MRReader, BitmapChunkHeaderSplitAcrossPacketsIsJoined) {
  Scratch scratch("split");
  FamilyOptions o;
  // Two 16-byte chunk headers and 65494 bytes of a.png make 65526, which leaves ten bytes of the
  // first 65536 for the next chunk header.
  const size_t first = 65536 - 10 - 2 * 16;
  // b.png is longer than one packet, so its content also has to be carried on from packet to
  // packet after its split header.
  o.bitmaps = {{"a.png", Pattern(first, 3)}, {"b.png", Pattern(70000, 4)}, {"c.png", Bytes()}};
  ASSERT_TRUE(WriteFamily(scratch, scratch.Path("scene.mr"), o));
  ReadSession s;
  ASSERT_TRUE(s.Start(scratch.Path("scene.mr"), scratch.Out()));
  EXPECT_EQ(s.Wait(MRFILE_BITMAP), MRDOWNLOAD_DONE);
  EXPECT_EQ(s.Wait(), MRDOWNLOAD_DONE);
  EXPECT_EQ(ReadBytes(scratch.dir / "out" / "a.png"), Pattern(first, 3));
  EXPECT_EQ(ReadBytes(scratch.dir / "out" / "b.png"), Pattern(70000, 4));
  // A bitmap without bytes leaves no file behind, and the stream still ends as done.
  EXPECT_FALSE(fs::exists(scratch.dir / "out" / "c.png"));
}

// Over HTTP the data files are fetched beside the header's URL; a suspended
// stream is not read until it is resumed.
TEST(MRReader, HttpFamilyRefinesWhilePacketsArriveAndHonoursSuspend) {
  Scratch scratch("http");
  FamilyOptions o;
  o.flags |= MRMGR_SCATTERED;
  o.scatter = 4096;
  ASSERT_TRUE(WriteFamily(scratch, scratch.Path("scene.mr"), o));
  testnet::LocalHttpServer server;
  // The whole family is served under one folder of the server, since the reader derives the
  // addresses of the data files from that of the header.
  for (const std::string& name : scratch.Files())
    server.Serve("/m/" + name, testnet::Resource::Of(std::string(reinterpret_cast<const char*>(ReadBytes(scratch.dir / name).data()),
                                                                  ReadBytes(scratch.dir / name).size())));
  ReadSession s;
  {
    // The thread waits for this lock: the stream is suspended before its
    // first packet.
    std::lock_guard<std::recursive_mutex> hold(MRDownloadLock());
    ASSERT_TRUE(s.Start(server.Url("/m/scene.mr"), scratch.Out()));
    // Must happen under the same hold of the lock as Start. Were the lock released in between, the
    // thread could fetch a piece first and the request check below would fail now and then.
    ASSERT_TRUE(s.reader->SuspendDownload(MRFILE_DATA));
  }
  // Gives the download thread time to make a request it should not make. A slow machine can only
  // hide such a request, never cause a false failure.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(s.reader->GetDownloadResult(MRFILE_DATA), MRDOWNLOAD_MORE);
  // Start itself fetched the header file; no data file may have been asked for yet.
  for (const auto& r : server.Requests()) EXPECT_EQ(r.target, "/m/scene.mr");
  EXPECT_TRUE(s.reader->ResumeDownload(MRFILE_DATA));
  EXPECT_EQ(s.Wait(), MRDOWNLOAD_DONE);
  ExpectGeometryOfStreams(s);
  EXPECT_GT(server.Requests().size(), 10u);  // one request per piece
}

TEST(MRReader, LayerListNamesResolveBesideTheList) {
  Scratch scratch("layers");
  const std::string text =
      "4\r\nLayer0_scene.mr 0.000000 1.000000 2.000000 3.000000 4.000000 5.000000\r\n"
      "../evil.mr 1 1 1 1 1 1\r\n/abs.mr 1 1 1 1 1 1\r\nLayer1_scene.mr 1 2 3 4 5\r\n";
  WriteBytes(scratch.dir / "scene.mrl", Bytes(text.begin(), text.end()));
  CMRArray<MRLayerInfo> layers;
  // The list announces four layers and one is accepted: the second and third names leave the
  // list's folder, and the last line has five numbers where six are needed.
  ASSERT_EQ(CMRReader::LoadMRLayerFile(scratch.Path("scene.mrl").c_str(), layers), 1u);
  EXPECT_EQ(std::wstring(layers[0].name), scratch.Path("Layer0_scene.mr"));
  EXPECT_EQ(layers[0].values[5], 5.0f);
  CMRReader* r = new CMRReader;
  // The layer list is not itself a scene, so the ordinary load refuses it.
  EXPECT_FALSE(r->LoadMR(scratch.Path("scene.mrl").c_str()));
  DeleteMe(r);
  EXPECT_TRUE(CMRReader::IsBareName(L"a.png"));
  // Backslash and colon count as separators too, although Linux allows both in a file name.
  for (const wchar_t* bad : {L"", L".", L"..", L"../x", L"a/b", L"a\\b", L"c:x"}) EXPECT_FALSE(CMRReader::IsBareName(bad));
}

TEST(MRReader, PacketSizeIsOnlyRaised) {
  CMRReader* r = new CMRReader;
  r->SetHttpPacketSize(65536);
  EXPECT_EQ(r->GetHttpPacketSize(), 65536u);
  // A single byte above 65536 is taken exactly, with no rounding up to a larger block.
  r->SetHttpPacketSize(65537);
  EXPECT_EQ(r->GetHttpPacketSize(), 65537u);
  DeleteMe(r);
}

// Five streams over four threads: the fifth goes to the thread whose streams
// total the fewest bytes; a thread whose streams are gone ends; shutdown
// joins the rest while their readers are still alive.
TEST(MRDownloader, StreamsGoToTheLeastLoadedThreadAndThreadsEndWithTheirStreams) {
  // Streams and threads left by earlier tests would change both the placement and the counts
  // checked below.
  CMRDownloader::ShutdownGlobalMRDownloader();  // a fresh pool
  CMRDownloader* d = CMRDownloader::GetGlobalMRDownloader();
  EXPECT_EQ(d->GetMaxThreads(), 4u);
  d->SetHttpPacketSize(65536);
  EXPECT_EQ(d->GetHttpPacketSize(), 65536u);
  Scratch scratch("pool");
  std::vector<CMRReader*> readers;
  // The split counts are 100, 200, 300, 400 and 10, so the first thread carries the least when the
  // fifth stream is placed.
  for (unsigned k = 0; k < 5; ++k) {
    const std::string name = "s" + std::to_string(k) + ".mr";
    CMRWriter* w = new CMRWriter;
    w->SetFlags(MRMGR_NO_SHELL_DATA, true);
    // Data sizes grow with k, except the last, which is the smallest.
    w->SetMRData(Creator(MakeSplits(k == 4 ? 10 : 100 * (k + 1), 10)), 4096);
    ASSERT_TRUE(w->CollectEnd());
    ASSERT_TRUE(w->SaveMR(scratch.Path(name.c_str())));
    DeleteMe(w);
    readers.push_back(new CMRReader);
    ASSERT_TRUE(readers.back()->LoadMR(scratch.Path(name.c_str()).c_str(), nullptr, scratch.Out().c_str()));
  }
  EXPECT_EQ(readers[0]->GetMRFileID(MRFILE_DATA), 1u);
  EXPECT_EQ(readers[0]->GetMRFileID(MRFILE_BITMAP), 2u);
  // The streams are added suspended. None can finish or shrink while the others are being placed,
  // which makes the distribution below repeatable.
  for (CMRReader* r : readers) ASSERT_TRUE(d->AddFile(r, MRFILE_DATA, true));
  const auto streams = d->GetThreadStreams();
  ASSERT_EQ(streams.size(), 4u);
  // The four are managed threads of the foundation, named as the system
  // lists them.
  EXPECT_GE(CCustomThread::GetRunningThreadCount(), 4u);
  // Counts the threads of this process by the name the kernel reports for each. A thread that ends
  // between the listing and the read makes getline fail and simply counts as zero.
  auto named = [] {
    unsigned n = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      std::ifstream comm(task.path() / "comm");
      std::string name;
      n += std::getline(comm, name) && name == "MRDWLOAD";
    }
    return n;
  };
  // Each names itself when it starts.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (named() != 4 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(named(), 4u);
  // The first four streams took a thread each; the fifth joined the first thread, whose total was
  // the smallest.
  EXPECT_EQ(streams[0], (std::vector<unsigned>{readers[0]->GetMRFileID(MRFILE_DATA), readers[4]->GetMRFileID(MRFILE_DATA)}));
  EXPECT_EQ(streams[3], std::vector<unsigned>{readers[3]->GetMRFileID(MRFILE_DATA)});
  // Identifiers that belong to no stream are answered with false. Stream 1 does exist, but no
  // object was attached to its reader, so there is none to cancel.
  EXPECT_FALSE(d->CancelFile(999));
  EXPECT_FALSE(d->ResumeFile(0));
  EXPECT_FALSE(d->CancelObject(1, 1));
  // This was the only stream of its thread, so the cancel leaves that thread without work and the
  // pool drops from four to three. The thread leaves on its own time, hence the wait.
  ASSERT_TRUE(d->CancelFile(readers[1]->GetMRFileID(MRFILE_DATA)));
  EXPECT_FALSE(d->CancelFile(readers[1]->GetMRFileID(MRFILE_DATA)));
  while (d->GetThreadCount() != 3 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(d->GetThreadCount(), 3u);
  // Nothing was read while the streams were suspended.
  for (CMRReader* r : readers) EXPECT_EQ(r->GetDownloadResult(MRFILE_DATA), MRDOWNLOAD_MORE);
  // The thread that left the pool ends.
  while (named() != 3 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(named(), 3u);
  CMRDownloader::ShutdownGlobalMRDownloader();
  EXPECT_EQ(d->GetThreadCount(), 0u);
  for (CMRReader* r : readers) DeleteMe(r);
}

// Objects that cancel themselves stop the download: once every remaining
// object is cancelled the next packet ends the stream.
TEST(MRReader, CancellingEveryObjectEndsTheDownload) {
  Scratch scratch("cancel");
  FamilyOptions o;
  ASSERT_TRUE(WriteFamily(scratch, scratch.Path("scene.mr"), o));
  ReadSession s;
  {
    // Holding the lock keeps the first packet back until each object is cancelled; otherwise some
    // could already be filled.
    std::lock_guard<std::recursive_mutex> hold(MRDownloadLock());
    ASSERT_TRUE(s.Start(scratch.Path("scene.mr"), scratch.Out()));
    for (auto& object : s.objects) EXPECT_TRUE(s.reader->BuildCancelObject(object.get(), false));
  }
  // A download nobody wants any more ends as done, not as failed, even though its objects stay
  // incomplete.
  EXPECT_EQ(s.Wait(), MRDOWNLOAD_DONE);
  EXPECT_FALSE(s.objects[0]->IsComplete());
  // Removing forgets the object; a second removal finds nothing.
  EXPECT_TRUE(s.reader->BuildCancelObject(s.objects[1].get(), true));
  EXPECT_FALSE(s.reader->BuildCancelObject(s.objects[1].get(), true));
  CMRArray<CMRBaseObject*> list;
  // Cancelling with false keeps an object in the list; of the three, only the one removed with
  // true is gone.
  EXPECT_EQ(s.reader->GetObjects(list), 2u);
}
