// CGroupMap: groups of int keys, each key filed under the number of its
// group. The border-face disconnection gives one group per split point: the
// point first, then the copies made of it.
#pragma once

#include <vector>

#include "qorltools/runtime/hash_map.h"

class CGroupMap {
 public:
  // Empties the map and makes room for count groups.
  void Reset(unsigned int count) {
    m_groups.clear();
    m_groups.reserve(count);
    m_keys.Clear();
  }
  // Opens a new group; its number.
  int StartGroup() {
    m_groups.emplace_back();
    return int(m_groups.size()) - 1;
  }
  // Adds key to the last group opened (nothing when none is).
  void AddToLastGroup(int key) {
    if (m_groups.empty()) return;
    m_groups.back().push_back(key);
    m_keys.Insert(key, int(m_groups.size()) - 1);
  }
  unsigned int GetGroupCount() const { return unsigned(m_groups.size()); }
  // The keys of a group, empty outside the groups.
  const std::vector<int>& GetGroup(unsigned int group) const {
    static const std::vector<int> kNone;
    return group < m_groups.size() ? m_groups[group] : kNone;
  }
  // The group of key, or -1.
  int GetGroupOf(int key) const {
    int group = -1;
    return m_keys.Find(key, group) ? group : -1;
  }
  // Gives up the spare room.
  void Compact() {
    for (auto& g : m_groups) g.shrink_to_fit();
    m_groups.shrink_to_fit();
    m_keys.Minimize();
  }

 private:
  std::vector<std::vector<int>> m_groups;
  CHashMap<int, int, int, CHashMethods<int>> m_keys;
};
