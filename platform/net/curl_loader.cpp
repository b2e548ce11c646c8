// libcurl is opened the first time a session needs it, not when the program
// starts: the library and the two dozen it pulls in (TLS, Kerberos, LDAP,
// SSH...) cost a program that never goes online several milliseconds of
// loading. Each function below resolves its namesake in libcurl on its
// first call; without libcurl it fails as libcurl reports a failed start.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <cstdarg>

#include "platform/win32/late_library.h"

namespace {

constinit CLateLibrary g_library("libcurl.so.4");

}  // namespace

// The header declares the two variadic functions with an enumeration as the
// last named parameter; its values are ints, so va_start is sound there.
#ifdef __clang__
#pragma clang diagnostic ignored "-Wvarargs"
#endif

extern "C" {

CURLcode curl_global_init(long flags) {
  LATE_LIBRARY_FUNCTION(g_library, curl_global_init);
  return real != nullptr ? real(flags) : CURLE_FAILED_INIT;
}

curl_slist* curl_slist_append(curl_slist* list, const char* data) {
  LATE_LIBRARY_FUNCTION(g_library, curl_slist_append);
  return real != nullptr ? real(list, data) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
  LATE_LIBRARY_FUNCTION(g_library, curl_slist_free_all);
  if (real != nullptr) real(list);
}

time_t curl_getdate(const char* p, const time_t* unused) {
  LATE_LIBRARY_FUNCTION(g_library, curl_getdate);
  return real != nullptr ? real(p, unused) : time_t(-1);
}

CURL* curl_easy_init(void) {
  LATE_LIBRARY_FUNCTION(g_library, curl_easy_init);
  return real != nullptr ? real() : nullptr;
}

// The one argument after the option is a long, a pointer, a function or a
// curl_off_t, as the option's number range says.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
  LATE_LIBRARY_FUNCTION(g_library, curl_easy_setopt);
  if (real == nullptr) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, option);
  CURLcode result;
  if (option < CURLOPTTYPE_OBJECTPOINT)
    result = real(curl, option, va_arg(args, long));
  else if (option < CURLOPTTYPE_FUNCTIONPOINT)
    result = real(curl, option, va_arg(args, void*));
  else if (option < CURLOPTTYPE_OFF_T)
    result = real(curl, option, va_arg(args, void (*)()));
  else if (option < CURLOPTTYPE_BLOB)
    result = real(curl, option, va_arg(args, curl_off_t));
  else
    result = real(curl, option, va_arg(args, void*));
  va_end(args);
  return result;
}

CURLcode curl_easy_perform(CURL* curl) {
  LATE_LIBRARY_FUNCTION(g_library, curl_easy_perform);
  return real != nullptr ? real(curl) : CURLE_FAILED_INIT;
}

void curl_easy_cleanup(CURL* curl) {
  LATE_LIBRARY_FUNCTION(g_library, curl_easy_cleanup);
  if (real != nullptr) real(curl);
}

// Every piece of information is written through the one pointer given.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
  LATE_LIBRARY_FUNCTION(g_library, curl_easy_getinfo);
  if (real == nullptr) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, info);
  void* out = va_arg(args, void*);
  va_end(args);
  return real(curl, info, out);
}

CURLcode curl_easy_pause(CURL* handle, int bitmask) {
  LATE_LIBRARY_FUNCTION(g_library, curl_easy_pause);
  return real != nullptr ? real(handle, bitmask) : CURLE_FAILED_INIT;
}

CURLM* curl_multi_init(void) {
  LATE_LIBRARY_FUNCTION(g_library, curl_multi_init);
  return real != nullptr ? real() : nullptr;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl) {
  LATE_LIBRARY_FUNCTION(g_library, curl_multi_add_handle);
  return real != nullptr ? real(multi, curl) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl) {
  LATE_LIBRARY_FUNCTION(g_library, curl_multi_remove_handle);
  return real != nullptr ? real(multi, curl) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra_fds[], unsigned int extra_nfds, int timeout_ms, int* ret) {
  LATE_LIBRARY_FUNCTION(g_library, curl_multi_poll);
  return real != nullptr ? real(multi, extra_fds, extra_nfds, timeout_ms, ret) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running_handles) {
  LATE_LIBRARY_FUNCTION(g_library, curl_multi_perform);
  return real != nullptr ? real(multi, running_handles) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
  LATE_LIBRARY_FUNCTION(g_library, curl_multi_cleanup);
  return real != nullptr ? real(multi) : CURLM_INTERNAL_ERROR;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* msgs_in_queue) {
  LATE_LIBRARY_FUNCTION(g_library, curl_multi_info_read);
  return real != nullptr ? real(multi, msgs_in_queue) : nullptr;
}

}  // extern "C"
