// The exchange windows: the payload of each message type byte for byte,
// what the receivers hand on or drop, the scan counter and the read
// request with its reply, all between windows of this process.
#include "3dqorl/scene/host_exchange.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/scene/scene_io.h"
#include "3dqorl/scene/scene_node.h"
#include "bitmapqorl/bitmaps/bitmap.h"
#include "bitmapqorl/bitmaps/universal_pixel.h"
#include "platform/win32/window_tree.h"
#include "tests/3dqorl/scene/scene_archive_support.h"

namespace {

using scenetest::Bytes;
using scenetest::PutEmptyBag;
using scenetest::PutU32;
using scenetest::PutU64;

// The client is created with both names: what it sends arrives at the window of class kSink, where
// SinkProc records it.
const wchar_t kSink[] = L"TestExchangeSink";
const wchar_t kClient[] = L"TestExchangeClient";

// What the sink window of the destination class was sent.
struct Sent {
  ULONG_PTR type = 0;
  Bytes bytes;
  int count = 0;
};
// A window procedure is a free function without access to the fixture, so the record is global and
// SetUp has to reset it.
Sent g_sent;

LRESULT SinkProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    g_sent.type = cds->dwData;
    const auto* p = static_cast<const unsigned char*>(cds->lpData);
    // The bytes of WM_COPYDATA are valid only while the message is being handled, so they are
    // copied rather than pointed to.
    g_sent.bytes.assign(p, p + cds->cbData);
    ++g_sent.count;
    // This is what the sender's SendMessage returns; the default procedure would give 0, as for a
    // message nobody handled.
    return 1;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A client that records what its handlers get and keeps or refuses it.
class CRecordingClient : public CDynClientWindow {
 public:
  // The handlers for data blocks, scenes and node lists return this. True means the handler has
  // taken the data over and must free it; false leaves it with the window, which then releases it.
  bool keep = false;
  int begins = 0, ends = 0, reads = 0, saves = 0, blocks = 0, scenes = 0, lists = 0, bitmaps = 0;
  unsigned int lastId = 0;
  std::string lastBytes;
  CXTString<wchar_t> lastPath;
  bool lastFlagA = false, lastFlagB = false, sawBag = false;
  C3DScene* kept = nullptr;
  C3DScene* toRead = nullptr;
  int bitmapWidth = 0, bitmapDepth = 0;
  bool bitmapAlpha = false;
  Bytes pixels;  // the received picture as 32-bit rows, top row first

  ~CRecordingClient() override {
    if (kept != nullptr) DeleteMe(kept);
  }
  void BeginSceneScan() override { ++begins; }
  void EndSceneScan() override { ++ends; }
  bool ReceiveMessageData(unsigned int id, unsigned char* bytes, unsigned long long size, CCustomData* bag) override {
    ++blocks;
    lastId = id;
    // The copy has to come before the delete[] below, since with keep set the buffer is gone when
    // the handler returns.
    lastBytes.assign(reinterpret_cast<const char*>(bytes), size);
    sawBag = bag != nullptr;
    if (keep) delete[] bytes;
    return keep;
  }
  bool ReceiveScene(C3DScene* scene, CCustomData* bag) override {
    ++scenes;
    sawBag = bag != nullptr;
    // There is room for one scene: accepting a second would overwrite the first without releasing
    // it, so a test sets keep for a single scene delivery.
    if (keep) kept = scene;
    return keep;
  }
  bool ReceiveNodes(C3DNodeArray& nodes, CCustomData*) override {
    ++lists;
    if (keep)
      for (int i = 0; i < nodes.GetSize(); ++i) nodes[i]->Delete();
    return keep;
  }
  bool ReceiveBitmap(const CXTString<wchar_t>& path, CBitmap* bitmap, bool hasAlpha) override {
    ++bitmaps;
    lastPath = path;
    bitmapAlpha = hasAlpha;
    BITMAP info{};
    bitmap->GetBitmap(&info);
    bitmapWidth = info.bmWidth;
    bitmapDepth = info.bmBitsPixel;
    BITMAPINFO top{};
    // The negative height asks for rows from the top down, and 32 bits are asked for whatever
    // depth the bitmap has, so all cases compare in one layout. A 3 x 2 picture gives 3 * 2 * 4 =
    // 24 bytes.
    top.bmiHeader = {sizeof(BITMAPINFOHEADER), info.bmWidth, -info.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    pixels.assign(size_t(info.bmWidth) * size_t(info.bmHeight) * 4, 0);
    GetDIBits(nullptr, HBITMAP(*bitmap), 0, UINT(info.bmHeight), pixels.data(), &top, DIB_RGB_COLORS);
    return true;
  }
  // This overload serves the save request. It records the path and the two flags and does not hold
  // on to the scene.
  bool ReceiveScene(const CXTString<wchar_t>& path, C3DScene* scene, bool update, bool driver) override {
    ++saves;
    lastPath = path;
    lastFlagA = update;
    lastFlagB = driver;
    return scene != nullptr;
  }
  C3DScene* ReadScene(const CXTString<wchar_t>& path, bool readFlag, bool driverFlag) override {
    ++reads;
    lastPath = path;
    lastFlagA = readFlag;
    lastFlagB = driverFlag;
    // The prepared scene is handed out once. Unless the test sets toRead again, the next request
    // gets null, which the tests use for a read that fails.
    C3DScene* scene = toRead;
    toRead = nullptr;
    return scene;
  }
  // Calls the receiver directly instead of sending a message, so that a test can feed it bytes no
  // sender would produce. An empty payload is passed as a null pointer with size 0.
  BOOL Deliver(ULONG_PTR type, const Bytes& payload) {
    COPYDATASTRUCT cds{type, static_cast<DWORD>(payload.size()),
                       payload.empty() ? nullptr : const_cast<unsigned char*>(payload.data())};
    return OnCopyData(nullptr, &cds);
  }
};

class HostExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test programs that run at the same time out of each other's
    // folder.
    dir_ = std::filesystem::temp_directory_path() / ("host_exchange_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    // Set before any window is made, so that runtime files placed under this variable end up in
    // the folder TearDown removes.
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    g_sent = Sent();
    // A window class can be registered once per process and a second attempt would fail, so the
    // static runs this for the first test and keeps the outcome for the others.
    static const bool registered = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = &SinkProc;
      wc.lpszClassName = kSink;
      return RegisterClassExW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    sink_ = CreateWindowExW(0, kSink, L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(client_.Create(kClient, kSink));
  }
  void TearDown() override {
    if (IsWindow(sink_)) DestroyWindow(sink_);
    // After CloseDestroysTheWindow the client has no window any more, so this call has to cope
    // with a null handle.
    client_.DestroyWindow();
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
  HWND sink_ = nullptr;
  CRecordingClient client_;
};

Bytes Prefix(const Bytes& head, const Bytes& tail) {
  Bytes b = head;
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}

TEST_F(HostExchange, DataBlockBytesAndTheirReceiver) {
  ASSERT_TRUE(client_.SendMessageData(7, "abc", 3));
  Bytes fixture;
  // The layout is the bag, a 32-bit id, a 64-bit size and then the bytes: here id 7, size 3 and
  // the three letters without a terminating zero.
  PutEmptyBag(fixture);
  PutU32(fixture, 7);
  PutU64(fixture, 3);
  for (char c : std::string("abc")) fixture.push_back(uint8_t(c));
  EXPECT_EQ(g_sent.type, EXCHANGE_DATA_BLOCK);
  EXPECT_EQ(g_sent.bytes, fixture);

  // Without bytes the size is 0 and nothing follows it.
  ASSERT_TRUE(client_.SendMessageData(9, nullptr, 50));
  // The 50 given as size is dropped because the pointer is null: the block ends after the bag, the
  // id 9 and eight zero bytes.
  Bytes empty;
  PutEmptyBag(empty);
  PutU32(empty, 9);
  PutU64(empty, 0);
  EXPECT_EQ(g_sent.bytes, empty);

  // The same block goes through both ownership paths: refused, so the window frees the bytes, and
  // kept, so the handler does.
  for (bool keep : {false, true}) {
    client_.keep = keep;
    EXPECT_TRUE(client_.Deliver(EXCHANGE_DATA_BLOCK, fixture));
    EXPECT_EQ(client_.lastId, 7u);
    EXPECT_EQ(client_.lastBytes, "abc");
    EXPECT_FALSE(client_.sawBag);  // an empty bag is handed on as none
  }
  EXPECT_EQ(client_.blocks, 2);
}

// A damaged payload of a known type is still answered with TRUE, but no handler may see any part
// of it. The sizes and counts inside a payload therefore have to be checked against the bytes that
// are really there.
TEST_F(HostExchange, DamagedPayloadsAreAnsweredAndDropped) {
  struct Case {
    const char* what;
    ULONG_PTR type;
    Bytes bytes;
  };
  std::vector<Case> cases;
  auto withBag = [](auto fill) {
    Bytes b;
    PutEmptyBag(b);
    fill(b);
    return b;
  };
  cases.push_back({"block size beyond the payload", EXCHANGE_DATA_BLOCK, withBag([](Bytes& b) {
                     PutU32(b, 1);
                     // Claims 2 to the power of 40 bytes with none following, a size that does not
                     // even fit in 32 bits.
                     PutU64(b, 1ull << 40);
                   })});
  cases.push_back({"block bytes cut short", EXCHANGE_DATA_BLOCK, withBag([](Bytes& b) {
                     PutU32(b, 1);
                     PutU64(b, 8);
                     b.push_back('x');
                   })});
  cases.push_back({"node count beyond the payload", EXCHANGE_NODE_LIST,
                   withBag([](Bytes& b) { PutU32(b, 0xFFFFFFFFu); })});
  cases.push_back({"node records cut short", EXCHANGE_NODE_LIST, withBag([](Bytes& b) {
                     // Two nodes are announced and one complete record follows, so reading fails
                     // only at the second. The node already read must not reach ReceiveNodes
                     // either.
                     PutU32(b, 2);
                     scenetest::PutNodeHead(b, 0x1000001, "a");
                     PutU32(b, 0);
                   })});
  cases.push_back({"bitmap size beyond the payload", EXCHANGE_BITMAP,
                   withBag([](Bytes& b) { PutU32(b, 0x7FFFFFF0u); })});
  cases.push_back({"bitmap whose image does not fit", EXCHANGE_BITMAP, withBag([](Bytes& b) {
                     PutU32(b, 40);
                     // The block size of 40 matches the header, so only the image is wrong: 30000
                     // * 30000 * 4 is 3.6 billion bytes, more than a signed 32-bit number holds,
                     // and no rows follow.
                     for (uint32_t v : {40u, 30000u, 30000u}) PutU32(b, v);
                     scenetest::PutU16(b, 1);
                     scenetest::PutU16(b, 32);
                     for (int i = 0; i < 6; ++i) PutU32(b, 0);
                   })});
  cases.push_back({"a bag that is no bag", EXCHANGE_SCENE, Bytes{'C', 'U', 'S', '5', 0xFF, 0xFF, 0xFF, 0x7F}});
  cases.push_back({"no payload", EXCHANGE_NODE, Bytes{}});
  for (const Case& c : cases) {
    EXPECT_TRUE(client_.Deliver(c.type, c.bytes)) << c.what;
  }
  // One sum covers the four handlers; as the counters only grow, 0 means that none of them was
  // called for any case.
  EXPECT_EQ(client_.blocks + client_.lists + client_.bitmaps + client_.scenes, 0);
  // Type 12 is not one the window handles, hence FALSE, in contrast to the known types with
  // damaged content above.
  EXPECT_FALSE(client_.Deliver(12, Bytes{}));
}

TEST_F(HostExchange, SceneBytesAndOwnership) {
  C3DScene* scene = C3DScene::Create();
  scenetest::Add(*scene, nullptr, L"g", new C3DGroup);
  const Bytes record = scenetest::StoreScene(*scene);
  // The count goes to 2 here. The true passed to SendScene gives one share away, so 1 remains and
  // the scene can still be released at the end.
  scene->AddRef();
  ASSERT_TRUE(client_.SendScene(scene, true));
  EXPECT_EQ(scene->GetRefCount(), 1);  // released after writing
  Bytes head;
  PutEmptyBag(head);
  EXPECT_EQ(g_sent.type, EXCHANGE_SCENE);
  // The payload is an empty bag followed by exactly what the scene itself serializes, without a
  // length in between.
  EXPECT_EQ(g_sent.bytes, Prefix(head, record));

  client_.keep = true;
  EXPECT_TRUE(client_.Deliver(EXCHANGE_SCENE, g_sent.bytes));
  ASSERT_NE(client_.kept, nullptr);
  // The handler's share is the only one left, so the window has not kept one; the client's
  // destructor releases it.
  EXPECT_EQ(client_.kept->GetRefCount(), 1);
  EXPECT_EQ(client_.kept->GetChildCount(nullptr, ~0u, 0, true), 1);
  // Besides testing the refusal, this keeps the second delivery from overwriting kept.
  client_.keep = false;
  EXPECT_TRUE(client_.Deliver(EXCHANGE_SCENE, g_sent.bytes));  // refused: released
  EXPECT_EQ(client_.scenes, 2);
  DeleteMe(scene);
}

TEST_F(HostExchange, NodeListBytesAndObjectBits) {
  C3DScene* scene = C3DScene::Create();
  C3DSceneNode* bare = scenetest::Add(*scene, nullptr, L"a", nullptr);
  C3DSceneNode* group = scenetest::Add(*scene, nullptr, L"b", new C3DGroup);
  C3DNodeArray nodes;
  nodes.Add(bare);
  ASSERT_TRUE(client_.SendNodes(scene, nodes));
  Bytes fixture;
  PutEmptyBag(fixture);
  PutU32(fixture, 1);
  scenetest::PutNodeHead(fixture, bare->GetNodeID(), "a");
  PutU32(fixture, 0);  // no object
  EXPECT_EQ(g_sent.type, EXCHANGE_NODE_LIST);
  EXPECT_EQ(g_sent.bytes, fixture);

  nodes.Add(group);
  // A set bit means that the node at that index travels without its object. One bit for two nodes
  // does not match the list, so the first send writes the group object in full.
  CBitArray bits;
  bits.SetSize(1, false);
  bits.SetAt(0, true);
  ASSERT_TRUE(client_.SendNodes(scene, nodes, &bits));  // too short: ignored
  // Copied because the next send overwrites g_sent. These bytes serve for the size comparison and
  // as the payload delivered below.
  const Bytes withObject = g_sent.bytes;
  bits.SetSize(2, false);
  bits.SetAt(0, true);
  bits.SetAt(1, true);
  ASSERT_TRUE(client_.SendNodes(scene, nodes, &bits));
  // With both bits set the group's record ends in a 0 for no object, just like that of the node
  // that never had one.
  Bytes bareBoth;
  PutEmptyBag(bareBoth);
  PutU32(bareBoth, 2);
  scenetest::PutNodeHead(bareBoth, bare->GetNodeID(), "a");
  PutU32(bareBoth, 0);
  scenetest::PutNodeHead(bareBoth, group->GetNodeID(), "b");
  PutU32(bareBoth, 0);
  EXPECT_EQ(g_sent.bytes, bareBoth);
  EXPECT_GT(withObject.size(), bareBoth.size());
  EXPECT_NE(group->GetBaseObject(), nullptr);  // given back after the write

  for (bool keep : {false, true}) {
    client_.keep = keep;
    EXPECT_TRUE(client_.Deliver(EXCHANGE_NODE_LIST, withObject));
  }
  EXPECT_EQ(client_.lists, 2);
  // An empty list is refused by the sender, so no message is sent for it.
  EXPECT_FALSE(client_.SendNodes(scene, C3DNodeArray()));
  DeleteMe(scene);
}

// The bitmap block, written out by hand from its layout: a 40-byte header,
// 4 zero bytes, then the rows bottom-up from offset 44, each padded to 4
// bytes. Images with alpha travel as 32 bits with premultiplied opacity,
// all others as 24 bits; the receiver judges alpha by the depth alone.
TEST_F(HostExchange, BitmapBytesAndTheirReceiver) {
  // Builds the expected block. The header's image size is the length of the padded rows: 24 for
  // the 3 x 2 picture, which makes the whole block 40 + 4 + 24 = 68 bytes.
  auto block = [](uint32_t width, uint32_t height, uint16_t depth, const Bytes& rows) {
    Bytes b;
    for (uint32_t v : {40u, width, height}) PutU32(b, v);
    scenetest::PutU16(b, 1);
    scenetest::PutU16(b, depth);
    for (uint32_t v : {0u, uint32_t(rows.size()), 0u, 0u, 0u, 0u}) PutU32(b, v);
    PutU32(b, 0);  // the 4 zero bytes before the rows
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
  };
  struct Case {
    const char* what;
    Bitmap* bitmap;
    Bytes block;
    int depth;
    Bytes pixels;  // as received, 32-bit rows from the top
  };
  // RGBA: the top row opaque, the bottom one fully transparent (zero once
  // premultiplied).
  Bitmap* rgba = Bitmap::CreateBitmap(BITMAP_RGBA, 1, 2);
  // In these pixels a fourth value of 0 is opaque and 255 transparent, the reverse of what is
  // sent. So {10, 20, 30, 0} arrives as 30, 20, 10, 255, with the colours in the order blue,
  // green, red.
  static_cast<rgbaPixel*>(rgba->GetLine(0))[0] = {10, 20, 30, 0};
  static_cast<rgbaPixel*>(rgba->GetLine(1))[0] = {40, 50, 60, 255};
  // Fully opaque RGBA still travels and arrives with alpha.
  Bitmap* opaque = Bitmap::CreateBitmap(BITMAP_RGBA, 1, 1);
  static_cast<rgbaPixel*>(opaque->GetLine(0))[0] = {1, 2, 3, 0};
  // RGB 3 x 2: rows of 9 bytes padded to 12.
  Bitmap* rgb = Bitmap::CreateBitmap(BITMAP_RGB, 3, 2);
  // The values tell row, column and channel apart. The first pixel of the bottom row is (10, 100,
  // 201) and travels as 201, 100, 10, so swapped rows or colours would show.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      static_cast<rgbPixel*>(rgb->GetLine(y))[x] = {uint8_t(10 * y + x), uint8_t(100 + x), uint8_t(200 + y)};
  // Grey, with and without alpha: the grey goes into all three colours.
  Bitmap* grey = Bitmap::CreateBitmap(BITMAP_G8, 1, 1);
  static_cast<uint8_t*>(grey->GetLine(0))[0] = 7;
  Bitmap* greyAlpha = Bitmap::CreateBitmap(BITMAP_GA, 1, 1);
  static_cast<gaPixel*>(greyAlpha->GetLine(0))[0] = {100, 0};
  // The checks after the loop take the rgba case as index 2 and the rgb case as index 4, so the
  // order of these entries matters.
  Case cases[] = {
      {"grey", grey, block(1, 1, 24, {7, 7, 7, 0}), 24, {7, 7, 7, 255}},
      {"grey with alpha", greyAlpha, block(1, 1, 32, {100, 100, 100, 255}), 32, {100, 100, 100, 255}},
      {"rgba", rgba, block(1, 2, 32, {0, 0, 0, 0, 30, 20, 10, 255}), 32, {30, 20, 10, 255, 0, 0, 0, 0}},
      {"opaque", opaque, block(1, 1, 32, {3, 2, 1, 255}), 32, {3, 2, 1, 255}},
      {"rgb", rgb,
       block(3, 2, 24,
             {201, 100, 10, 201, 101, 11, 201, 102, 12, 0, 0, 0,  // bottom row, 3 bytes of padding
              200, 100, 0, 200, 101, 1, 200, 102, 2, 0, 0, 0}),
       24,
       {200, 100, 0, 255, 200, 101, 1, 255, 200, 102, 2, 255,  //
        201, 100, 10, 255, 201, 101, 11, 255, 201, 102, 12, 255}},
  };
  CCustomData bag;
  bag.SetString(kExchangePath, L"/maps/wood.png");
  CCustomMemFile file;
  {
    // The inner block ends the archive before the buffer is read, so that nothing it still holds
    // is missing from head.
    CXArchive ar(&file, CXArchive::store);
    bag.Serialize(ar);
  }
  const Bytes head(file.GetBuffer(), file.GetBuffer() + file.GetLength());
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(client_.SendBitmap(c.bitmap, true, &bag));
    Bytes fixture = head;
    // The size of the block stands between the bag and the header, so the receiver can check it
    // against the rest of the payload.
    PutU32(fixture, uint32_t(c.block.size()));
    fixture.insert(fixture.end(), c.block.begin(), c.block.end());
    EXPECT_EQ(g_sent.type, EXCHANGE_BITMAP);
    EXPECT_EQ(g_sent.bytes, fixture);

    // Reset for each case, so that the 1 expected below belongs to this delivery.
    client_.bitmaps = 0;
    EXPECT_TRUE(client_.Deliver(EXCHANGE_BITMAP, fixture));
    EXPECT_EQ(client_.bitmaps, 1);
    EXPECT_EQ(client_.lastPath, L"/maps/wood.png");
    EXPECT_EQ(client_.bitmapDepth, c.depth);
    EXPECT_EQ(client_.bitmapAlpha, c.depth == 32);
    EXPECT_EQ(client_.pixels, c.pixels);
  }
  EXPECT_EQ(cases[4].block.size(), 68u);

  // Rows that start at 40 leave the block 4 bytes short: nothing arrives.
  Bytes early = head;
  // The rgba block has 40 + 4 + 8 = 52 bytes; without the 4 zero bytes, at offsets 40 to 43, 48
  // remain. The stated size is thus true, and it is the rows, expected from offset 44, that no
  // longer fit.
  PutU32(early, 48);
  const Bytes rgbaBlock = cases[2].block;
  early.insert(early.end(), rgbaBlock.begin(), rgbaBlock.begin() + 40);
  early.insert(early.end(), rgbaBlock.begin() + 44, rgbaBlock.end());
  client_.bitmaps = 0;
  EXPECT_TRUE(client_.Deliver(EXCHANGE_BITMAP, early));
  EXPECT_EQ(client_.bitmaps, 0);
  EXPECT_FALSE(client_.SendBitmap(nullptr, false));
}

// Scans nest. The counter goes 1, 2, 1, 0, and the handlers are called only when it leaves 0 and
// when it returns to 0, so the inner pair goes unnoticed.
TEST_F(HostExchange, ScanCounterBracketsOneScan) {
  EXPECT_TRUE(client_.Deliver(EXCHANGE_SCAN_BEGIN, {}));
  EXPECT_TRUE(client_.Deliver(EXCHANGE_SCAN_BEGIN, {}));
  EXPECT_TRUE(client_.Deliver(EXCHANGE_SCAN_END, {}));
  EXPECT_EQ(client_.begins, 1);
  EXPECT_EQ(client_.ends, 0);
  EXPECT_TRUE(client_.Deliver(EXCHANGE_SCAN_END, {}));
  EXPECT_EQ(client_.ends, 1);
  EXPECT_EQ(client_.GetScanCount(), 0);
}

TEST_F(HostExchange, SaveRequestHandsPathAndBits) {
  C3DScene* scene = C3DScene::Create();
  CCustomData bag;
  bag.SetString(kExchangePath, L"/out/a.ma");
  // The two flags travel in separate values of the bag, and the receiver turns one bit of each
  // into the two bools of ReceiveScene.
  bag.SetUInt(kExchangeIoFlags, kExchangeUpdateBit);
  bag.SetUInt(kExchangeDriverFlags, kExchangeDriverBit);
  CCustomMemFile file(0, 1024);
  exchange::WriteScene(file, &bag, *scene);
  // The file already holds the scene as bytes and the receiver builds one of its own, so the
  // original can go before the delivery.
  DeleteMe(scene);
  Bytes payload(file.GetBuffer(), file.GetBuffer() + file.GetLength());
  EXPECT_TRUE(client_.Deliver(EXCHANGE_SAVE_REQUEST, payload));
  EXPECT_EQ(client_.saves, 1);
  EXPECT_EQ(client_.lastPath, L"/out/a.ma");
  EXPECT_TRUE(client_.lastFlagA);
  EXPECT_TRUE(client_.lastFlagB);

  // With a null first argument and an empty file the call fails without sending. The count is
  // still 0 because the request above went through Deliver and bypassed the sink.
  CCustomMemFile none(0, 1024);
  EXPECT_FALSE(CDynExchangeWindow::SendFileToWnd(nullptr, none, kSink, EXCHANGE_SAVE_REQUEST, false));
  EXPECT_EQ(g_sent.count, 0);
}

TEST_F(HostExchange, CloseDestroysTheWindow) {
  EXPECT_TRUE(client_.Deliver(EXCHANGE_CLOSE, {}));
  EXPECT_EQ(client_.m_hWnd, nullptr);
}

// The read request between a server window and a client window of this
// process: the reply comes inside the send and becomes the parser's scene.
class HostReadRequest : public HostExchange {
 protected:
  void SetUp() override {
    HostExchange::SetUp();
    // The base fixture bound the client to the sink class. Its window has to go before the client
    // can be created again, now bound to the class through which requests and replies run.
    client_.DestroyWindow();
    ASSERT_TRUE(client_.Create(kClient, kBuiltInExchangeClass));
    ASSERT_TRUE(server_.Create(kClient, kBuiltInExchangeClass));
  }
  void TearDown() override {
    server_.DestroyWindow();
    // A scene left in the parser is released here, so a test that releases it itself must also set
    // the parser's scene to null.
    if (parser_.GetScene() != nullptr) DeleteMe(parser_.GetScene());
    HostExchange::TearDown();
  }
  // Sends the request; window: whether 'HWND' names the server window.
  C3DScene* Request(unsigned long long requester, bool window) {
    CCustomData header;
    header.SetString(kExchangePath, L"/in/a.ma");
    header.SetUInt(kExchangeIoFlags, kExchangeReadBit);
    header.SetUInt(kExchangeDriverFlags, 0);
    // The server has to expect the reply before the request goes out, since the answer arrives
    // while the send is still running.
    const unsigned long long identity = server_.ExpectReply(&parser_);
    // A requester of 1 is a marker for the real identity. Other values go out unchanged: 0 asks
    // for no reply, and 0x1234 is an identity this server is not waiting for.
    header.SetULongInt(kExchangeRequester, requester == 1 ? identity : requester);
    HWND handle = server_.m_hWnd;
    // The handle travels as its raw bytes. Without it the reply has to find its way by other
    // means, which ReplyReachesTheWaitingParser covers with its second round.
    if (window) header.SetBinary(kExchangeWindow, &handle, sizeof handle);
    unsigned int size = 0;
    const void* bytes = header.GetData(size);
    EXPECT_TRUE(CDynExchangeWindow::SendInfoToWnd(&server_, client_.m_hWnd, EXCHANGE_READ_REQUEST, bytes, size, false));
    server_.StopWaiting();
    // The send has returned, so the reply has been dealt with: the parser holds the accepted
    // scene, or null if none was accepted.
    return parser_.GetScene();
  }
  // The group node matters: a scene with nothing but its root would not be accepted as a reply.
  static C3DScene* SceneWithNode() {
    C3DScene* scene = C3DScene::Create();
    scenetest::Add(*scene, nullptr, L"g", new C3DGroup);
    return scene;
  }
  // Members are initialized in the order of their declaration, so io_ has to stand before parser_,
  // which is built from it.
  C3DIo io_{FCC("MAYA"), FILE_PARSER_SILENT, nullptr};
  C3DParser parser_{io_};
  CDynServerWindow server_;
};

TEST_F(HostReadRequest, ReplyReachesTheWaitingParser) {
  for (bool window : {true, false}) {
    // Set in each round because ReadScene hands the scene out once and then forgets it.
    client_.toRead = SceneWithNode();
    C3DScene* scene = Request(1, window);
    ASSERT_NE(scene, nullptr) << window;
    EXPECT_EQ(scene->GetChildCount(nullptr, ~0u, 0, true), 1);
    EXPECT_EQ(client_.lastPath, L"/in/a.ma");
    EXPECT_TRUE(client_.lastFlagA);
    EXPECT_FALSE(client_.lastFlagB);
    DeleteMe(scene);
    // The parser still points to the scene just released; without this the next round could take
    // it for a reply and TearDown would release it again.
    parser_.SetScene(nullptr);
  }
}

TEST_F(HostReadRequest, NoReplyWantedOrNoneAccepted) {
  // '3DPR' 0: nothing is read.
  EXPECT_EQ(Request(0, true), nullptr);
  // With identity 0 the client does not even call ReadScene, unlike the cases below, where a read
  // takes place and its result is rejected or missing.
  EXPECT_EQ(client_.reads, 0);
  // A reply whose identity is another request's is released.
  client_.toRead = SceneWithNode();
  EXPECT_EQ(Request(0x1234, true), nullptr);
  // The scene was read, so only the identity kept it from the parser.
  EXPECT_EQ(client_.reads, 1);
  // A scene holding only its root is released.
  client_.toRead = C3DScene::Create();
  EXPECT_EQ(Request(1, true), nullptr);
  // No scene read: no reply.
  EXPECT_EQ(Request(1, true), nullptr);
  // Three of the four requests led to a read: the foreign identity, the scene with only a root,
  // and the last one, for which toRead was already null.
  EXPECT_EQ(client_.reads, 3);
}

}  // namespace
