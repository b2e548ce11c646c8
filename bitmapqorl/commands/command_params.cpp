// The commands' parameter file: a signed 32-bit count, then that many
// property bags in their binary form, one per registered command.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bitmapqorl/commands/command_mgr.h"
#include "bitmapqorl/commands/qorl_command.h"
#include "qorltools/files/io_file.h"
#include "qorltools/files/prefs_file.h"
#include "qorltools/files/replacing_file.h"
#include "qorltools/runtime/xarchive.h"
#include "qorltools/runtime/xexception.h"

namespace {

using String = CXTString<wchar_t>;

constexpr unsigned int kArchiveBuffer = 4096;

std::string HostName(const String& path) {
  String text = path;
  text.Replace(L'\\', L'/');
  const XCW2A utf8(text, xEncodingUtf8);
  return static_cast<const char*>(utf8) != nullptr ? std::string(utf8) : std::string();
}

// Writes the bags as a parameter file that replaces target once it was
// written whole; false, target untouched, on any failure.
bool WriteParameterFile(const std::string& target, const std::vector<const CCustomData*>& bags) {
  CXThreadExceptionScope scope;
  try {
    CCustomMemFile memory;
    {
      CXArchive archive(&memory, CXArchive::store | CXArchive::bNoFlushOnDelete, kArchiveBuffer);
      archive << static_cast<int32_t>(bags.size());
      // Storing leaves a bag's values as they are.
      for (const CCustomData* bag : bags) const_cast<CCustomData*>(bag)->Serialize(archive);
      archive.Close();
    }
    CReplacingFile file(target);
    if (!file.Open()) return false;
    if (!file.Write(memory.GetBuffer(), static_cast<size_t>(memory.GetLength()))) return false;
    return file.Commit();
  } catch (CXException*) {
    return false;
  }
}

}  // namespace

void CCommandMgr::LoadParameters() {
  const String path = GetParameterFile();
  const std::string host = HostName(path);
  std::vector<CCustomData> good;
  bool damaged = false;
  {
    IoFile file(IoFile::kSilent | IoFile::kMemoryBuffer);
    if (m_parameterFile.IsEmpty() || host.empty() || !file.OpenFile(path, true, nullptr)) return;
    CXThreadExceptionScope scope;
    try {
      CXArchive archive(file.GetCFile(), CXArchive::load | CXArchive::bNoFlushOnDelete, kArchiveBuffer);
      int32_t count = 0;
      archive >> count;
      if (count < 0) XThrowException<CXArchiveException>(CXArchiveException::badIndex);
      CCustomData record;
      for (int32_t i = 0; i < count; ++i) {
        record.Serialize(archive);
        good.push_back(record);
        unsigned char bytes[CCommandID::kStoredSize];
        if (record.GetDataSize(COMMAND_PARAM_ID) != sizeof bytes ||
            !record.GetBinary(COMMAND_PARAM_ID, bytes, sizeof bytes))
          continue;
        const CCommandID id = CCommandID::Load(bytes);
        if (id.GetID() == 0) continue;
        if (CQorlCommand* command = GetCommandById(id.GetID())) command->SetParameters(record);
      }
    } catch (CXException*) {
      damaged = true;
    }
    file.CloseFile(true);
  }
  if (!damaged) return;
  // The damaged file is kept aside; the records read before the damage
  // become the file.
  if (std::rename(host.c_str(), (host + ".bad").c_str()) != 0 || good.empty()) return;
  std::vector<const CCustomData*> bags;
  for (const CCustomData& bag : good) bags.push_back(&bag);
  WriteParameterFile(host, bags);
}

void CCommandMgr::SaveParameters() {
  if (m_commands.empty() || m_parameterFile.IsEmpty()) return;
  const std::string host = HostName(GetParameterFile());
  if (host.empty()) return;
  std::vector<const CCustomData*> bags;
  for (const CQorlCommand* command : m_commands) bags.push_back(&command->GetCustomData());
  WriteParameterFile(host, bags);
}
