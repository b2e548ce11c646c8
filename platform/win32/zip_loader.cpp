// libzip is opened the first time an archive is opened or made, not when the
// program starts: the library and libcrypto behind it cost every program
// about a millisecond and a half of loading. Each function below resolves
// its namesake in libzip on its first call. Without libzip no archive
// opens (ZIP_ER_OPEN), and so nothing else here is reached with one.
#include <zip.h>

#include <cstring>

#include "platform/win32/late_library.h"

namespace {

// These definitions take the names and C linkage of libzip's own functions, so code written
// against zip.h links to them unchanged. Each call goes through this one shared library object to
// the real function, or returns the value libzip itself uses for failure, so callers need no
// separate test for a missing library. A new wrapper must keep both the exact signature and that
// failure value.
constinit CLateLibrary g_library("libzip.so.4");

}  // namespace

extern "C" {

// Without the library this looks like an ordinary failed open: null, with the code stored only
// when the caller passed somewhere to put it.
zip_t* zip_open(const char* path, int flags, int* error) {
  LATE_LIBRARY_FUNCTION(g_library, zip_open);
  if (real != nullptr) return real(path, flags, error);
  if (error != nullptr) *error = ZIP_ER_OPEN;
  return nullptr;
}

// This takes no archive, so it can run even when nothing could be opened. Zeroing leaves the valid
// mask 0, which marks no field as filled in.
void zip_stat_init(zip_stat_t* st) {
  LATE_LIBRARY_FUNCTION(g_library, zip_stat_init);
  if (real != nullptr)
    real(st);
  else
    std::memset(st, 0, sizeof *st);
}

const char* zip_strerror(zip_t* za) { LATE_LIBRARY_CALL(g_library, zip_strerror, "libzip is not available", za); }
// After -1 the archive is still the caller's, to be released with zip_discard.
int zip_close(zip_t* za) { LATE_LIBRARY_CALL(g_library, zip_close, -1, za); }
// With no result to fall back on, the void wrappers test the resolved pointer themselves.
void zip_discard(zip_t* za) {
  LATE_LIBRARY_FUNCTION(g_library, zip_discard);
  if (real != nullptr) real(za);
}
int zip_delete(zip_t* za, zip_uint64_t index) { LATE_LIBRARY_CALL(g_library, zip_delete, -1, za, index); }
zip_int64_t zip_dir_add(zip_t* za, const char* name, zip_flags_t flags) { LATE_LIBRARY_CALL(g_library, zip_dir_add, -1, za, name, flags); }
// A negative result leaves the source with the caller, who must free it; on success the archive
// owns it.
zip_int64_t zip_file_add(zip_t* za, const char* name, zip_source_t* source, zip_flags_t flags) {
  LATE_LIBRARY_CALL(g_library, zip_file_add, -1, za, name, source, flags);
}
int zip_file_get_external_attributes(zip_t* za, zip_uint64_t index, zip_flags_t flags, zip_uint8_t* opsys,
                                     zip_uint32_t* attributes) {
  LATE_LIBRARY_CALL(g_library, zip_file_get_external_attributes, -1, za, index, flags, opsys, attributes);
}
int zip_file_rename(zip_t* za, zip_uint64_t index, const char* name, zip_flags_t flags) {
  LATE_LIBRARY_CALL(g_library, zip_file_rename, -1, za, index, name, flags);
}
int zip_file_set_mtime(zip_t* za, zip_uint64_t index, time_t mtime, zip_flags_t flags) {
  LATE_LIBRARY_CALL(g_library, zip_file_set_mtime, -1, za, index, mtime, flags);
}
zip_file_t* zip_fopen_index(zip_t* za, zip_uint64_t index, zip_flags_t flags) {
  LATE_LIBRARY_CALL(g_library, zip_fopen_index, nullptr, za, index, flags);
}
// The fallback is -1 because 0 would read as the end of the entry.
zip_int64_t zip_fread(zip_file_t* file, void* buffer, zip_uint64_t size) {
  LATE_LIBRARY_CALL(g_library, zip_fread, -1, file, buffer, size);
}
int zip_fclose(zip_file_t* file) { LATE_LIBRARY_CALL(g_library, zip_fclose, -1, file); }
const char* zip_get_name(zip_t* za, zip_uint64_t index, zip_flags_t flags) {
  LATE_LIBRARY_CALL(g_library, zip_get_name, nullptr, za, index, flags);
}
// The count is signed: converted to unsigned before the check, -1 becomes a huge number of
// entries.
zip_int64_t zip_get_num_entries(zip_t* za, zip_flags_t flags) { LATE_LIBRARY_CALL(g_library, zip_get_num_entries, -1, za, flags); }
zip_int64_t zip_name_locate(zip_t* za, const char* name, zip_flags_t flags) {
  LATE_LIBRARY_CALL(g_library, zip_name_locate, -1, za, name, flags);
}
int zip_set_file_compression(zip_t* za, zip_uint64_t index, zip_int32_t method, zip_uint32_t flags) {
  LATE_LIBRARY_CALL(g_library, zip_set_file_compression, -1, za, index, method, flags);
}
zip_source_t* zip_source_file(zip_t* za, const char* name, zip_uint64_t start, zip_int64_t length) {
  LATE_LIBRARY_CALL(g_library, zip_source_file, nullptr, za, name, start, length);
}
void zip_source_free(zip_source_t* source) {
  LATE_LIBRARY_FUNCTION(g_library, zip_source_free);
  if (real != nullptr) real(source);
}
// On the fallback path st is left unwritten, so its fields mean nothing after -1 unless
// initialised before.
int zip_stat_index(zip_t* za, zip_uint64_t index, zip_flags_t flags, zip_stat_t* st) {
  LATE_LIBRARY_CALL(g_library, zip_stat_index, -1, za, index, flags, st);
}

}  // extern "C"
