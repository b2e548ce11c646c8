/*
 * Decides from a file's bytes alone whether it is a 64-bit little-endian shared object for this
 * machine that defines a given set of functions. ElfFile supplies reads bounded by the file size;
 * ElfDefinesFunctions goes from the header to the section table, on to the dynamic symbols and
 * their linked string table, and then looks up each name. Each step uses values checked by the one
 * before, and the first failure ends the search with its cause in reason.
 */
#include "qorltools/services/elf_symbols.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

#if defined(__x86_64__)
constexpr uint16_t kHostMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kHostMachine = EM_AARCH64;
#else
#error "unknown host machine"
#endif

// Symbol tables beyond this size are not read.
constexpr uint64_t kMaxTableBytes = 64ull << 20;

class ElfFile {
 public:
  // The size stays 0 for a folder, a device or a failed fstat, so IsOpen refuses these as well as
  // empty files.
  explicit ElfFile(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat status {};
    if (m_fd >= 0 && ::fstat(m_fd, &status) == 0 && S_ISREG(status.st_mode)) {
      m_size = static_cast<uint64_t>(status.st_size);
    }
  }
  ~ElfFile() {
    if (m_fd >= 0) ::close(m_fd);
  }
  ElfFile(const ElfFile&) = delete;
  ElfFile& operator=(const ElfFile&) = delete;

  bool IsOpen() const { return m_fd >= 0 && m_size > 0; }

  // Reads size bytes at offset, false when they are not all in the file.
  bool Read(uint64_t offset, uint64_t size, void* out) const {
    // Compares by subtraction because offset + size could wrap round. In a file of 100 bytes,
    // offset 90 with size 20 fails, as 20 exceeds the 10 bytes left.
    if (offset > m_size || size > m_size - offset) return false;
    char* p = static_cast<char*>(out);
    // pread may return fewer bytes than asked, so the rest is read in further turns; a return of 0
    // means the file ended early.
    while (size > 0) {
      const ssize_t n = ::pread(m_fd, p, size, static_cast<off_t>(offset));
      if (n <= 0) return false;
      p += n;
      offset += static_cast<uint64_t>(n);
      size -= static_cast<uint64_t>(n);
    }
    return true;
  }

  template <class T>
  bool ReadTable(uint64_t offset, uint64_t bytes, std::vector<T>& out) const {
    // Tested before the resize, so a damaged size field cannot demand a huge allocation.
    if (bytes > kMaxTableBytes || bytes % sizeof(T) != 0) return false;
    out.resize(bytes / sizeof(T));
    return Read(offset, bytes, out.data());
  }

 private:
  int m_fd;
  uint64_t m_size = 0;
};

bool Fail(std::string& reason, const char* why) {
  reason = why;
  return false;
}

}  // namespace

bool ElfDefinesFunctions(const std::string& hostPath, std::initializer_list<const char*> names, std::string& reason) {
  const ElfFile file(hostPath);
  if (!file.IsOpen()) return Fail(reason, "cannot be read");

  Elf64_Ehdr header{};
  if (!file.Read(0, sizeof header, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
    return Fail(reason, "not an ELF file");
  }
  if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
      header.e_type != ET_DYN || header.e_machine != kHostMachine) {
    return Fail(reason, "not a shared library of this system");
  }
  // The table is read straight into Elf64_Shdr records, so another entry size would misplace every
  // field after the first record.
  if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0) return Fail(reason, "no section table");

  std::vector<Elf64_Shdr> sections;
  if (!file.ReadTable(header.e_shoff, uint64_t{header.e_shnum} * sizeof(Elf64_Shdr), sections)) {
    return Fail(reason, "damaged section table");
  }
  const Elf64_Shdr* symbols = nullptr;
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_type == SHT_DYNSYM) symbols = &section;
  }
  // sh_link is the index of the string table that holds the symbol names; its range is tested
  // before it is used as an index.
  if (symbols == nullptr || symbols->sh_link >= sections.size() || symbols->sh_entsize != sizeof(Elf64_Sym) ||
      sections[symbols->sh_link].sh_type != SHT_STRTAB) {
    return Fail(reason, "no dynamic symbol table");
  }
  const Elf64_Shdr& stringSection = sections[symbols->sh_link];
  std::vector<Elf64_Sym> table;
  std::vector<char> strings;
  if (!file.ReadTable(symbols->sh_offset, symbols->sh_size, table) ||
      !file.ReadTable(stringSection.sh_offset, stringSection.sh_size, strings) || strings.empty()) {
    return Fail(reason, "damaged dynamic symbol table");
  }
  strings.back() = 0;  // every name ends inside the table

  for (const char* name : names) {
    bool found = false;
    // Undefined entries are imports, which the library needs rather than provides, and local ones
    // are not visible to dlsym; neither counts as a definition.
    for (const Elf64_Sym& symbol : table) {
      const unsigned char binding = ELF64_ST_BIND(symbol.st_info);
      if (symbol.st_shndx == SHN_UNDEF || ELF64_ST_TYPE(symbol.st_info) != STT_FUNC ||
          (binding != STB_GLOBAL && binding != STB_WEAK) || symbol.st_name >= strings.size()) {
        continue;
      }
      if (std::strcmp(strings.data() + symbol.st_name, name) == 0) {
        found = true;
        break;
      }
    }
    if (!found) {
      reason = std::string("does not export ") + name;
      return false;
    }
  }
  return true;
}
