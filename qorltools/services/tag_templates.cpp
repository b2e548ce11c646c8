// Filling tag templates: in a text, tag by tag for a caller, and in a text
// control through its selection.
#include <algorithm>

#include "qorltools/runtime/xthread.h"
#include "qorltools/services/tag_catalogue.h"

namespace {

bool IsBracket(wchar_t c) { return c == L'<' || c == L'>'; }

// Builds the key for the catalogue lookup: the brackets cut off by the scan are put back, and case
// and blanks stop mattering, so the run "Tag If Exist" becomes "<tagifexist>".
CXTString<wchar_t> Normalised(const CXTString<wchar_t>& run) {
  CXTString<wchar_t> tag = CXTString<wchar_t>(L"<") + run + L">";
  tag.MakeLower();
  tag.Remove(L' ');
  tag.Remove(L'\t');
  return tag;
}

// The text a template shows for a value.
CXTString<wchar_t> ValueText(const CTagValue& value) {
  if (value.IsEmpty()) return CXTString<wchar_t>();
  if ((value.GetDataType() & 0xFFF) == TAGDATA_TEXT) return value.GetText();
  // Converting changes type and contents, so it works on a copy and the caller's value stays as it
  // was.
  CTagValue copy(value);
  return copy.HandleParametersAndConvertToType(TAGDATA_TEXT, CXTString<wchar_t>()) ? copy.GetText()
                                                                                     : CXTString<wchar_t>();
}

}  // namespace

// The scan moves pos from bracket to bracket and edits text in place. In "a<b>" the run "a" is
// plain and moves pos to 2; the run "b" has "<" before it and ">" after it, so it is looked up.
// Offsets in stack stay valid because each edit lies at a later place in the text.
void CTags::ProcessText(const CTagContext& context, CXTString<wchar_t>& text) {
  if (context.mode != 1) return;
  std::vector<TagIfInfo> stack;
  stack.reserve(5);
  CTagInfo info;
  CTagValue value;
  // Inserted values are scanned again, so a value holding its own tag would keep the loop going
  // without this count. At the limit further tags stay as plain text.
  int replacements = 0;
  int pos = 0;
  for (;;) {
    // The next run between brackets.
    const int length = text.GetLength();
    int start = pos;
    while (start < length && IsBracket(text[start])) ++start;
    int end = start;
    while (end < length && !IsBracket(text[end])) ++end;
    if (end == start) return;
    const int next = end < length ? end + 1 : -1;
    // A tag is a run between "<" and ">"; anything else is plain text.
    if (start == 0 || text[start - 1] != L'<' || end >= length || text[end] != L'>') {
      if (next < 0) return;
      pos = next;
      continue;
    }
    const int tagStart = start - 1;
    const int tagEnd = end + 1;
    const CXTString<wchar_t> tag = Normalised(text.Mid(start, end - start));

    if (tag == L"<tagifexist>") {
      stack.push_back(TagIfInfo{tagStart, 0});
      pos = tagEnd;
      continue;
    }
    // A closing tag with no open block goes on to the ordinary lookup.
    if ((tag == L"</tagifexist>" || tag == L"<tagendifexist>") && !stack.empty()) {
      const TagIfInfo block = stack.back();
      stack.pop_back();
      if (block.filled == 0) {
        // Nothing was shown inside, so both markers and the text between them go, and the scan
        // resumes where the block began.
        text.Delete(block.start, tagEnd - block.start);
        pos = block.start;
      } else {
        // A kept block keeps every block around it.
        for (TagIfInfo& open : stack) open.filled = 1;
        pos = tagEnd;
      }
      continue;
    }
    // Each tag starts from an empty value: a tag whose answer leaves it
    // unfilled shows nothing rather than the previous tag's value.
    value.Init();
    if (replacements < kMaxTagReplacements && GetTagInfo(tag, info) && UpdateTags(context, info, value)) {
      ++replacements;
      const CXTString<wchar_t> shown = ValueText(value);
      // Marks just the innermost open block; the ones around it are marked when it closes. A tag
      // that shows empty text does not count.
      if (!stack.empty() && !shown.IsEmpty()) stack.back().filled = 1;
      text.Delete(tagStart, tagEnd - tagStart);
      text.Insert(tagStart, shown);
      pos = tagStart;  // tags inside the value are replaced too
      continue;
    }
    if (next < 0) return;
    pos = next;
  }
}

// Scans are kept per thread, so two threads do not share a position. Without create, null means
// that this thread has not started a scan.
CTags::ScanState* CTags::ThreadScan(bool create) {
  const unsigned long long thread = CXThread::GetCurrentThreadID();
  auto found = m_scans.find(thread);
  if (found != m_scans.end()) return found->second.get();
  if (!create) return nullptr;
  return (m_scans[thread] = std::make_unique<ScanState>()).get();
}

// The end is one past the ">": in "ab<x>" start is 2 and end is 5.
bool CTags::FindTag(const CXTString<wchar_t>& text, int from, int& start, int& end) const {
  start = text.Find(L'<', from);
  if (start < 0) return false;
  const int close = text.Find(L'>', start + 1);
  if (close < 0) return false;
  end = close + 1;
  return true;
}

void CTags::FillScanInfo(const CXTString<wchar_t>& tag, CTagInfo& info) const {
  info.Init();
  if (GetTagInfo(tag, info)) return;
  // An unknown tag still gives its parameters.
  CXTString<wchar_t> name = tag;
  CXTString<wchar_t> params;
  ExtractParam(name, params);
  info.SetParameters(params);
}

void CTags::StartScan(const CXTString<wchar_t>& text) {
  ScanState* state = ThreadScan(true);
  *state = ScanState();
  state->text = text;
}

int CTags::Scan(CXTString<wchar_t>& tag, CTagInfo& info) {
  ScanState* state = ThreadScan(false);
  int start = 0;
  int end = 0;
  if (state == nullptr || !FindTag(state->text, state->position, start, end)) return 0;
  tag = state->text.Mid(start, end - start);
  FillScanInfo(tag, info);
  state->position = end;
  return 1;
}

// Uses the same per-thread state as StartScan, so starting either walk drops the other.
void CTags::StartRTFScan() { *ThreadScan(true) = ScanState(); }

int CTags::RTFScan(ITagEditControl& control, CTagInfo& info) {
  ScanState* state = ThreadScan(false);
  int start = 0;
  int end = 0;
  // The control's text is read anew on each call, because SetRTFTag may have changed it since the
  // last one.
  if (state == nullptr || !control.HasWindow() || !FindTag(control.GetText(), state->position, start, end)) return 0;
  const CXTString<wchar_t> tag = control.GetText().Mid(start, end - start);
  FillScanInfo(tag, info);
  control.SetSel(start, end);
  state->selectionStart = start;
  state->position = end;
  return 1;
}

int CTags::SetRTFTag(ITagEditControl& control, CXTString<wchar_t>& value) {
  ScanState* state = ThreadScan(false);
  if (state == nullptr) return 0;
  control.ReplaceSel(value);
  if (value.IsEmpty()) state->emptyReplacement = true;
  // The walk goes on after the replacement.
  if (state->selectionStart >= 0) state->position = state->selectionStart + value.GetLength();
  state->selectionStart = -1;
  return 1;
}

void CTags::UpdateRTFTags(const CTagContext& context, ITagEditControl& control) {
  if (!control.HasWindow() || context.mode != 1) return;
  StartRTFScan();
  CTagInfo info;
  CTagValue value;
  while (RTFScan(control, info)) {
    value.Init();
    // Unknown tags get here too, unlike in ProcessText. A refused tag stays in the control, and
    // RTFScan has already moved position past it.
    if (!UpdateTags(context, info, value)) continue;
    CXTString<wchar_t> shown = ValueText(value);
    SetRTFTag(control, shown);
  }
}
