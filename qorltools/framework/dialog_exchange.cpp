// The Exchange* family of the dialog layer: each moves one value into its
// control or out of it, by the layer's direction, with the range checks.
#include <cmath>
#include <cwchar>
#include <limits>

#include "platform/win32/common_controls.h"
#include "qorltools/framework/default_dialog.h"

namespace {

bool IsClass(HWND hwnd, const wchar_t* name) {
  return hwnd != nullptr && CDefaultDlg::GetClassNameW(hwnd).CompareNoCase(name) == 0;
}

bool IsCombo(HWND hwnd) { return IsClass(hwnd, L"ComboBox") || IsClass(hwnd, L"ComboBoxEx32"); }

CXTString<wchar_t> ComboItem(HWND combo, int index) {
  const LRESULT length = ::SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(index), 0);
  if (length < 0) return CXTString<wchar_t>();
  std::vector<wchar_t> buffer(size_t(length) + 1, L'\0');
  ::SendMessageW(combo, CB_GETLBTEXT, WPARAM(index), LPARAM(buffer.data()));
  return CXTString<wchar_t>(buffer.data());
}

// Clamps a value to the bounds whose flags are set.
template <typename T>
T Clamp(T value, unsigned flags, T min, T max) {
  if ((flags & DLG_RANGE_MIN) != 0 && value < min) return min;
  if ((flags & DLG_RANGE_MAX) != 0 && value > max) return max;
  return value;
}

CXTString<wchar_t> FormatInteger(long long value, bool isUnsigned) {
  CXTString<wchar_t> text;
  if (isUnsigned) text.Format(L"%llu", static_cast<unsigned long long>(value));
  else text.Format(L"%lld", value);
  return text;
}

CXTString<wchar_t> FormatDecimals(float value, int decimals) {
  wchar_t format[16];
  std::swprintf(format, 16, L"%%.%df", decimals);
  CXTString<wchar_t> text;
  text.Format(format, double(value));
  return text;
}

// Reads a number from an edit's trimmed text by the range flags: an empty
// text with 0x40 keeps the value; a text that does not parse is reported
// (when reporting) or gives the fallback; a value out of the flagged bounds
// is reported and kept, or clamped.
template <typename T, typename Parse, typename Report>
int ReadRanged(const CXTString<wchar_t>& text, T& value, unsigned flags, bool report, T min, T max, T fallback,
               Parse parse, Report invalid) {
  if (text.IsEmpty() && (flags & DLG_RANGE_EMPTY_OK) != 0) return 1;
  T parsed{};
  if (!parse(static_cast<const wchar_t*>(text), parsed)) {
    if (report) {
      invalid();
      return 0;
    }
    value = fallback;
    return 1;
  }
  const bool low = (flags & DLG_RANGE_MIN) != 0 && parsed < min;
  const bool high = (flags & DLG_RANGE_MAX) != 0 && parsed > max;
  if (low || high) {
    if (report) invalid();
    else parsed = low ? min : max;
  }
  value = parsed;
  return 1;
}

}  // namespace

int CDefaultDlg::ExchangeLong2(unsigned id, long long& value, unsigned messageId, unsigned flags, long long min,
                               long long max, long long def, int typeFlags) {
  HWND control = Control(id);
  if (control == nullptr) return 0;
  const bool isUnsigned = (typeFlags & 1) != 0;
  const long long fallback = def == -1 ? min : def;
  if (IsClass(control, L"Edit")) {
    if (m_reading) {
      CXTString<wchar_t> text = GetText(id, true);
      if (isUnsigned && text.Find(L'-') >= 0) text = FormatInteger(fallback, true);
      auto parse = [isUnsigned](const wchar_t* t, long long& out) {
        if (!isUnsigned) return std::swscanf(t, L"%lld", &out) == 1;
        unsigned long long u = 0;
        const bool ok = std::swscanf(t, L"%llu", &u) == 1;
        out = static_cast<long long>(u);
        return ok;
      };
      return ReadRanged(text, value, flags, (flags & DLG_RANGE_REPORT) != 0 && ::IsWindowEnabled(control), min, max,
                        fallback, parse, [&] { InvalidParams(id, messageId, 0); });
    }
    if (m_userChange && ::GetFocus() == control) return 0;
    value = Clamp(value, flags, min, max);
    return SetText(id, FormatInteger(value, isUnsigned)) ? 1 : 0;
  }
  if (m_reading) {
    if (IsCombo(control)) value = ::SendMessageW(control, CB_GETCURSEL, 0, 0);
    else if (IsClass(control, L"msctls_trackbar32")) value = ::SendMessageW(control, TBM_GETPOS, 0, 0);
    else if (IsClass(control, L"Button")) value = ::SendMessageW(control, BM_GETCHECK, 0, 0);
    else if (IsClass(control, L"msctls_hotkey32")) value = ::SendMessageW(control, HKM_GETHOTKEY, 0, 0);
    return 1;
  }
  if (IsCombo(control)) ::SendMessageW(control, CB_SETCURSEL, WPARAM(value), 0);
  else if (IsClass(control, L"msctls_trackbar32")) ::SendMessageW(control, TBM_SETPOS, TRUE, LPARAM(value));
  else if (IsClass(control, L"Button")) ::SendMessageW(control, BM_SETCHECK, WPARAM(value), 0);
  else if (IsClass(control, L"msctls_hotkey32")) ::SendMessageW(control, HKM_SETHOTKEY, WPARAM(value & 0xFFFF), 0);
  return 0;
}

int CDefaultDlg::ExchangeInt(unsigned id, int& value, unsigned messageId, unsigned flags, int min, int max, int def) {
  long long v = value;
  const int result = ExchangeLong2(id, v, messageId, flags, min, max, def, 0);
  value = int(v);
  return result;
}

int CDefaultDlg::ExchangeUInt(unsigned id, unsigned& value, unsigned messageId, unsigned flags, unsigned min,
                              unsigned max, int def) {
  long long v = value;
  const int result = ExchangeLong2(id, v, messageId, flags, min, max, def == -1 ? -1 : (long long)(unsigned)def, 1);
  value = unsigned(v);
  return result;
}

int CDefaultDlg::ExchangeLong(unsigned id, long& value, unsigned messageId, unsigned flags, long min, long max,
                              int def) {
  long long v = value;
  const int result = ExchangeLong2(id, v, messageId, flags, min, max, def, 2);
  value = long(v);
  return result;
}

int CDefaultDlg::ExchangeULong(unsigned id, unsigned long& value, unsigned messageId, unsigned flags,
                               unsigned long min, unsigned long max, int def) {
  long long v = (long long)value;
  const int result =
      ExchangeLong2(id, v, messageId, flags, (long long)min, (long long)max, def == -1 ? -1 : (long long)(unsigned)def, 3);
  value = (unsigned long)v;
  return result;
}

int CDefaultDlg::ExchangeULongInt(unsigned id, unsigned long long& value, unsigned messageId, unsigned flags,
                                  unsigned long long min, unsigned long long max, int def) {
  long long v = (long long)value;
  const int result =
      ExchangeLong2(id, v, messageId, flags, (long long)min, (long long)max, def == -1 ? -1 : (long long)(unsigned)def, 5);
  value = (unsigned long long)v;
  return result;
}

int CDefaultDlg::ExchangeFloat(unsigned id, float& value, int decimals, unsigned messageId, unsigned flags, float min,
                               float max, float def) {
  HWND control = Control(id);
  if (control == nullptr) return 0;
  const float fallback = std::isinf(def) && def > 0 ? min : def;
  if (IsClass(control, L"Edit")) {
    if (m_reading) {
      auto parse = [](const wchar_t* t, float& out) { return std::swscanf(t, L"%f", &out) == 1; };
      return ReadRanged(GetText(id, true), value, flags, (flags & DLG_RANGE_REPORT) != 0 && ::IsWindowEnabled(control),
                        min, max, fallback, parse, [&] { InvalidParams(id, messageId, 0); });
    }
    if (m_userChange && ::GetFocus() == control) return 0;
    if (std::wcscmp(static_cast<const wchar_t*>(FormatDecimals(value, decimals)),
                    static_cast<const wchar_t*>(GetText(id))) == 0)
      return 1;
    value = Clamp(value, flags, min, max);
    return SetText(id, FormatDecimals(value, decimals)) ? 1 : 0;
  }
  if (IsClass(control, L"msctls_trackbar32")) {
    const long low = long(::SendMessageW(control, TBM_GETRANGEMIN, 0, 0));
    const long high = long(::SendMessageW(control, TBM_GETRANGEMAX, 0, 0));
    const float range = float(high - low);
    if (m_reading) {
      const float position = float(::SendMessageW(control, TBM_GETPOS, 0, 0));
      value = range != 0 ? position / range : position;
      return 1;
    }
    ::SendMessageW(control, TBM_SETPOS, TRUE, LPARAM(long(range * value)));
    return 0;
  }
  return m_reading ? 1 : 0;
}

int CDefaultDlg::ExchangeBool(unsigned id, int& value) {
  HWND control = Control(id);
  if (control == nullptr) {
    value = value != 0 ? 1 : 0;
    return 0;
  }
  if (m_reading) value = ::SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
  else ::SendMessageW(control, BM_SETCHECK, value != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
  return 1;
}

int CDefaultDlg::ExchangeBool(unsigned id, bool& value) {
  int v = value ? 1 : 0;
  const int result = ExchangeBool(id, v);
  value = v != 0;
  return result;
}

int CDefaultDlg::ExchangeGroup(unsigned firstId, unsigned lastId, unsigned& index) {
  const unsigned low = firstId < lastId ? firstId : lastId;
  const unsigned high = firstId < lastId ? lastId : firstId;
  if (DialogWindow() == nullptr) return 0;
  if (m_reading) {
    for (unsigned id = low; id <= high; ++id) {
      HWND button = Control(id);
      if (button != nullptr && ::SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED) {
        index = id - low;
        return 1;
      }
    }
    index = unsigned(-1);
    return 0;
  }
  int result = 0;
  for (unsigned id = low; id <= high; ++id) {
    HWND button = Control(id);
    if (button == nullptr) continue;
    ::SendMessageW(button, BM_SETCHECK, id - low == index ? BST_CHECKED : BST_UNCHECKED, 0);
    result = 1;
  }
  return result;
}

int CDefaultDlg::ExchangeString(unsigned id, CXTString<wchar_t>& value, unsigned messageId, int allowEmpty) {
  HWND control = Control(id);
  if (control == nullptr) return 0;
  const bool edit = IsClass(control, L"Edit");
  const bool combo = IsCombo(control);
  const bool label = IsClass(control, L"Static");
  if (m_reading) {
    if (label) {
      value = GetText(id, true);
      return 1;
    }
    if (!edit && !combo) return 1;
    CXTString<wchar_t> text;
    if (combo) {
      const int selected = int(::SendMessageW(control, CB_GETCURSEL, 0, 0));
      text = selected >= 0 ? ComboItem(control, selected) : GetText(id);
    } else {
      text = GetText(id);
    }
    if (text.IsEmpty() && !allowEmpty) {
      InvalidParams(id, messageId, 0);
      return 0;
    }
    value = text;
    return 1;
  }
  if (edit) {
    if (m_userChange && ::GetFocus() == control) return 0;
    return SetText(id, value) ? 1 : 0;
  }
  if (combo) {
    if ((::GetWindowLongPtrW(control, GWL_STYLE) & CBS_DROPDOWNLIST) == CBS_DROPDOWNLIST) {
      const int count = int(::SendMessageW(control, CB_GETCOUNT, 0, 0));
      for (int i = 0; i < count; ++i)
        if (std::wcscmp(static_cast<const wchar_t*>(ComboItem(control, i)), static_cast<const wchar_t*>(value)) == 0) {
          ::SendMessageW(control, CB_SETCURSEL, WPARAM(i), 0);
          return 1;
        }
      return 0;
    }
    if (std::wcscmp(static_cast<const wchar_t*>(GetText(id)), static_cast<const wchar_t*>(value)) != 0)
      ::SetWindowTextW(control, value);
    return 1;
  }
  if (label) return SetText(id, value) ? 1 : 0;
  return 0;
}

int CDefaultDlg::ExchangeStringArray(int reading, unsigned id, CXTString<wchar_t>& text, CXStringArrayW& items,
                                     int withItems, int allowEmpty, unsigned messageId) {
  HWND control = Control(id);
  if (!IsCombo(control)) return 0;
  if (withItems) {
    if (reading) {
      items.RemoveAll(false);
      const int count = int(::SendMessageW(control, CB_GETCOUNT, 0, 0));
      for (int i = 0; i < count; ++i) items.Add(ComboItem(control, i));
    } else {
      ::SendMessageW(control, CB_RESETCONTENT, 0, 0);
      for (int i = 0; i < items.GetSize(); ++i)
        ::SendMessageW(control, CB_INSERTSTRING, WPARAM(i), LPARAM(static_cast<const wchar_t*>(items[i])));
    }
  }
  const int saved = m_reading;
  m_reading = reading ? 1 : 0;
  int result = 0;
  try {
    result = ExchangeString(id, text, messageId, allowEmpty);
  } catch (...) {
    m_reading = saved;
    throw;
  }
  m_reading = saved;
  return result;
}

int CDefaultDlg::ExchangeStringArray(unsigned id, CXTString<wchar_t>& text, CXStringArrayW& items, int withItems,
                                     int allowEmpty, unsigned messageId) {
  return ExchangeStringArray(m_reading, id, text, items, withItems, allowEmpty, messageId);
}

int CDefaultDlg::ExchangeDate(unsigned id, CXTime& value) {
  HWND control = Control(id);
  if (!IsClass(control, L"SysDateTimePick32")) return 0;
  SYSTEMTIME time{};
  if (m_reading) {
    if (::SendMessageW(control, DTM_GETSYSTEMTIME, 0, LPARAM(&time)) != GDT_VALID) return 0;
    return xTimeFromSystemTime(value, time, -1) ? 1 : 0;
  }
  if (!xTimeGetAsSystemTime(time, value)) return 0;
  return ::SendMessageW(control, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&time)) != 0 ? 1 : 0;
}

// --- combo boxes ----------------------------------------------------------------------

bool CDefaultDlg::ComboSetDefaultHeight(unsigned id, int count) {
  HWND combo = Control(id);
  if (!IsCombo(combo)) return false;
  if (count == -1) {
    const int items = int(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
    count = items >= 1 && items <= 15 ? items : 15;
  }
  const int itemHeight = int(::SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
  const int boxHeight = int(::SendMessageW(combo, CB_GETITEMHEIGHT, WPARAM(-1), 0));
  RECT r;
  ::GetWindowRect(combo, &r);
  // The window of a combo box spans the closed box and its drop-down list.
  ::SetWindowPos(combo, nullptr, 0, 0, r.right - r.left, count * itemHeight + boxHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  return true;
}

bool CDefaultDlg::ComboFromExtractString(unsigned id, const CXTString<wchar_t>& items, int select) {
  HWND combo = Control(id);
  if (!IsCombo(combo)) return false;
  const int previous = int(::SendMessageW(combo, CB_GETCURSEL, 0, 0));
  CXStringArrayW parts;
  const int count = ExtractString(items, parts);
  ::SendMessageW(combo, WM_SETREDRAW, FALSE, 0);
  ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  HDC dc = ::GetDC(combo);
  HGDIOBJ oldFont = ::SelectObject(dc, HGDIOBJ(::SendMessageW(combo, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  int widest = 0;
  for (int i = 0; i < count; ++i) {
    const wchar_t* text = parts[i];
    ::SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(text));
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text, int(std::wcslen(text)), &size);
    if (size.cx + metrics.tmAveCharWidth > widest) widest = size.cx + metrics.tmAveCharWidth;
  }
  ::SelectObject(dc, oldFont);
  ::ReleaseDC(combo, dc);
  ::SendMessageW(combo, CB_SETDROPPEDWIDTH, WPARAM(widest), 0);
  const int chosen = select != -1 ? select : (previous >= 0 && previous < count ? previous : -1);
  ::SendMessageW(combo, CB_SETCURSEL, WPARAM(chosen), 0);
  ::SendMessageW(combo, WM_SETREDRAW, TRUE, 0);
  ::InvalidateRect(combo, nullptr, TRUE);
  return true;
}

CXTString<wchar_t> CDefaultDlg::ExtractStringFromCombo(unsigned id, int& count) const {
  HWND combo = Control(id);
  count = 0;
  if (!IsCombo(combo)) return CXTString<wchar_t>();
  count = int(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
  CXTString<wchar_t> joined;
  for (int i = 0; i < count; ++i) {
    if (i > 0) joined += L"|";
    joined += ComboItem(combo, i);
  }
  return joined;
}
