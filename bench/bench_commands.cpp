// The command manager's lookups with 10,000 registered commands: by id and
// by shortcut (key and modifiers), beside std::unordered_map holding the
// same commands under the same keys. Lookups run over every command in an
// order unrelated to registration.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include "bitmapqorl/commands/command_mgr.h"
#include "bitmapqorl/commands/qorl_command.h"

namespace {

// Compares CCommandMgr lookups with hash maps that hold the same command pointers. A single
// Registered object, built on first use, owns the commands, fills the manager and both maps from
// them, and fixes a shuffled lookup order that the four benchmarks share. Each iteration looks up
// every command once, so the item rate is lookups per second.
constexpr unsigned int kCommands = 10000;

class BenchCommand : public CQorlCommand {
 public:
  explicit BenchCommand(unsigned int id) : m_id(FCC("BNCH"), FCC("BNCH"), FCC("SIMP"), FCC("CATE"), id, 1) {}
  CXTString<wchar_t> GetName() const override { return L"Bench"; }
  CCommandID GetCommandID() const override { return m_id; }
  void OnInitAccess() override { GetAccess().AddKeyAccess(Key(GetID()), KEY_VIRTUAL | Modifiers(GetID())); }
  // Key and Modifiers split an id so that no two ids share a shortcut: the id is (key - 0x100) * 8
  // + modifiers. For id 7919 the key is 0x100 + 989 = 1245 and the modifiers are 7.
  static unsigned int Key(unsigned int id) { return 0x100 + id / 8; }
  static unsigned int Modifiers(unsigned int id) { return id % 8; }

 private:
  CCommandID m_id;
};

struct Registered {
  // The manager and the maps hold plain pointers to these commands, so the vector is declared
  // first and destroyed last.
  std::vector<std::unique_ptr<BenchCommand>> commands;
  CCommandMgr manager;
  std::unordered_map<unsigned int, CQorlCommand*> byId;
  std::unordered_map<uint64_t, CQorlCommand*> byKey;
  std::vector<unsigned int> order;

  Registered() {
    for (unsigned int i = 1; i <= kCommands; ++i) {
      // Multiples of 7919 spread the ids out; the largest, 79,190,000, still fits 32 bits.
      commands.push_back(std::make_unique<BenchCommand>(i * 7919u));
      BenchCommand* c = commands.back().get();
      manager.AddCommand(c, nullptr);
      byId.emplace(c->GetID(), c);
      byKey.emplace(KeyOf(BenchCommand::Key(c->GetID()), KEY_VIRTUAL | BenchCommand::Modifiers(c->GetID())), c);
      order.push_back(c->GetID());
    }
    // Runs once all commands are added and before any lookup.
    manager.InitCommands(CXTString<wchar_t>(), CXTString<wchar_t>());
    // The fixed seed gives the same order on every run.
    std::shuffle(order.begin(), order.end(), std::mt19937(6789));
  }
  // The destructor body runs before any member is destroyed, so the commands are still alive while
  // the manager lets go of them.
  ~Registered() { manager.RemoveCommands(); }
  // The key takes the upper 32 bits and the modifiers the lower, so different pairs never collide:
  // key 0x4DD with modifiers 7 gives 0x4DD00000007.
  static uint64_t KeyOf(unsigned int key, unsigned int modifiers) { return (uint64_t(key) << 32) | modifiers; }
};

Registered& Commands() {
  static Registered registered;
  return registered;
}

void BM_FindById_Manager(benchmark::State& state) {
  Registered& r = Commands();
  for (auto _ : state)
    for (unsigned int id : r.order) benchmark::DoNotOptimize(r.manager.GetCommandById(id));
  state.SetItemsProcessed(int64_t(state.iterations()) * kCommands);
}

void BM_FindById_UnorderedMap(benchmark::State& state) {
  Registered& r = Commands();
  // The result of find is used without a test against end, which holds because order and byId are
  // filled from the same ids.
  for (auto _ : state)
    for (unsigned int id : r.order) benchmark::DoNotOptimize(r.byId.find(id)->second);
  state.SetItemsProcessed(int64_t(state.iterations()) * kCommands);
}

void BM_FindByShortcut_Manager(benchmark::State& state) {
  Registered& r = Commands();
  CommandKeyMode mode;
  for (auto _ : state)
    for (unsigned int id : r.order)
      benchmark::DoNotOptimize(
          r.manager.GetCommandByKey(BenchCommand::Key(id), BenchCommand::Modifiers(id), mode));
  state.SetItemsProcessed(int64_t(state.iterations()) * kCommands);
}

void BM_FindByShortcut_UnorderedMap(benchmark::State& state) {
  Registered& r = Commands();
  for (auto _ : state)
    for (unsigned int id : r.order)
      benchmark::DoNotOptimize(
          r.byKey.find(Registered::KeyOf(BenchCommand::Key(id), KEY_VIRTUAL | BenchCommand::Modifiers(id)))->second);
  state.SetItemsProcessed(int64_t(state.iterations()) * kCommands);
}

BENCHMARK(BM_FindById_Manager);
BENCHMARK(BM_FindById_UnorderedMap);
BENCHMARK(BM_FindByShortcut_Manager);
BENCHMARK(BM_FindByShortcut_UnorderedMap);

}  // namespace
