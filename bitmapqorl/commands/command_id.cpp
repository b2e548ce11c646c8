/*
 * Registers the framework's three window messages by name and turns a CCommandID into 24 bytes and
 * back. Store and Load must keep the same word order; both go byte by byte, so the result does not
 * depend on alignment or the processor's byte order.
 */
#include "bitmapqorl/commands/command_id.h"

#include "platform/win32/message_queue.h"

namespace {

void PutWord(unsigned char* p, uint32_t v) {
  // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

uint32_t GetWord(const unsigned char* p) {
  // Each byte is widened before its shift, so a top byte of 0x80 or more never reaches a sign bit.
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace

const UINT WM_COMMANDFRAME_REGISTER_MSG = RegisterWindowMessageW(L"CommandFrameWndRegisterMsg");
const UINT WM_COMMANDDIALOG_REGISTER_MSG = RegisterWindowMessageW(L"CommandDialogRegisterMsg");
const UINT WM_IMAGESCTRL_NOTIFICATION = RegisterWindowMessageW(L"ImagesCtrlNotify");

void CCommandID::Store(unsigned char (&bytes)[kStoredSize]) const {
  const uint32_t words[6] = {m_group, m_module, m_class, m_category, m_id, m_version};
  for (int i = 0; i < 6; ++i) PutWord(bytes + 4 * i, words[i]);
}

CCommandID CCommandID::Load(const unsigned char (&bytes)[kStoredSize]) {
  return CCommandID(GetWord(bytes), GetWord(bytes + 4), GetWord(bytes + 8), GetWord(bytes + 12), GetWord(bytes + 16),
                    GetWord(bytes + 20));
}
