// The chain of string tables and the resource loaders.
#include "qorltools/resources/string_table.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace {

// Only the pointers are copied from the caller's rows, so the texts must outlive their
// registration.
struct Row {
  unsigned int id;
  const wchar_t* english;
  const wchar_t* french;
};

struct Table {
  HINSTANCE module;
  std::vector<Row> rows;  // sorted by id
  // Binary search for the first row not below id; with duplicate ids that is the row listed first,
  // because the sort is stable. Null when the id is absent.
  const Row* Find(unsigned int id) const {
    auto it = std::lower_bound(rows.begin(), rows.end(), id,
                               [](const Row& r, unsigned int v) { return r.id < v; });
    return it != rows.end() && it->id == id ? &*it : nullptr;
  }
};

struct Chain {
  std::shared_mutex lock;
  std::vector<Table> tables;
};

// Built on first use, so that tables registered from static initialisers
// of any library find it ready.
Chain& TheChain() {
  // Never deleted, so that a module can still unregister from a static destructor at exit.
  static Chain* chain = new Chain;
  return *chain;
}

std::atomic<unsigned short> g_defaultLanguage{XLANG_ENGLISH_US};
thread_local unsigned short t_threadLanguage = 0;

// The mask drops the regional part: 0x040C and 0x0C0C both give 0x0C, while 0x0409 gives 0x09.
bool IsFrench(unsigned short languageId) { return (languageId & 0x3FF) == 0x0C; }

}  // namespace

void xRegisterStringTable(HINSTANCE module, const XStringResource* rows, size_t count) {
  // The copy is built and sorted before the lock is taken, so readers wait only for the move into
  // the chain.
  Table t{module, {}};
  t.rows.reserve(count);
  for (size_t i = 0; i < count; ++i) t.rows.push_back({rows[i].id, rows[i].english, rows[i].french});
  std::stable_sort(t.rows.begin(), t.rows.end(), [](const Row& a, const Row& b) { return a.id < b.id; });
  Chain& c = TheChain();
  std::unique_lock guard(c.lock);
  for (Table& old : c.tables)
    if (old.module == module) {
      // Replacing in place keeps the module's position, and with it its precedence for ids that
      // several modules hold.
      old = std::move(t);
      return;
    }
  c.tables.push_back(std::move(t));
}

void xUnregisterStringTable(HINSTANCE module) {
  Chain& c = TheChain();
  std::unique_lock guard(c.lock);
  c.tables.erase(std::remove_if(c.tables.begin(), c.tables.end(),
                                [&](const Table& t) { return t.module == module; }),
                 c.tables.end());
}

HINSTANCE xFindStringResourceHandle(unsigned int id) {
  Chain& c = TheChain();
  std::shared_lock guard(c.lock);
  for (const Table& t : c.tables)
    if (t.Find(id) != nullptr) return t.module;
  return nullptr;
}

void xSetDefaultResourceLanguage(unsigned short languageId) {
  g_defaultLanguage = languageId == 0 ? XLANG_ENGLISH_US : languageId;
}

unsigned short xGetDefaultResourceLanguage() { return g_defaultLanguage; }

void xSetThreadResourceLanguage(unsigned short languageId) { t_threadLanguage = languageId; }

unsigned short xGetThreadResourceLanguage() {
  return t_threadLanguage != 0 ? t_threadLanguage : g_defaultLanguage.load();
}

CXTString<wchar_t> xLoadString(unsigned int id) {
  const bool french = IsFrench(xGetThreadResourceLanguage());
  Chain& c = TheChain();
  std::shared_lock guard(c.lock);
  // The first module that holds the id ends the search, even if a later one has a French text and
  // this one does not.
  for (const Table& t : c.tables)
    if (const Row* r = t.Find(id)) {
      const wchar_t* text = french && r->french != nullptr ? r->french : r->english;
      return CXTString<wchar_t>(text);
    }
  return CXTString<wchar_t>();
}

CXTString<wchar_t> LoadResourceString(unsigned int id, const wchar_t* fallback) {
  CXTString<wchar_t> s = xLoadString(id);
  // A registered text that is itself empty also gives way to the fallback.
  if (s.IsEmpty() && fallback != nullptr) s = fallback;
  return s;
}
