// The transfer library (libcurl) is opened when the first request is made,
// not when the program starts: with the libraries it brings (LDAP, SASL,
// SSH, RTMP, ...) its loading and relocation cost every start a good part of
// what building the main window does, for requests most runs never make. The
// HTTP helpers call these functions as curl declares them; each looks up the
// library's own on its first call. Without the library a request fails as an
// unreachable host would.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include "KXLogFile.h"

#include <cstdarg>
#include <dlfcn.h>
#include <mutex>

namespace {

void* curlLibrary()
{
    static void* handle = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            KXLog("Error: [HTTP] the transfer library could not be opened: %s", dlerror());
    });
    return handle;
}

void* curlSymbol(const char* name)
{
    void* lib = curlLibrary();
    void* sym = lib ? dlsym(lib, name) : nullptr;
    if (lib && !sym)
        KXLog("Error: [HTTP] the transfer library has no %s", name);
    return sym;
}

} // namespace

// The library's own function of this one's name and type, looked up once.
#define ZV_CURL_FN(name) static const auto real = reinterpret_cast<decltype(&name)>(curlSymbol(#name))

extern "C" {

CURLcode curl_global_init(long flags)
{
    ZV_CURL_FN(curl_global_init);
    return real ? real(flags) : CURLE_FAILED_INIT;
}

void curl_global_cleanup(void)
{
    ZV_CURL_FN(curl_global_cleanup);
    if (real)
        real();
}

CURL* curl_easy_init(void)
{
    ZV_CURL_FN(curl_easy_init);
    return real ? real() : nullptr;
}

// The value's type follows from the option's number range, as in curl itself.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...)
{
    ZV_CURL_FN(curl_easy_setopt);
    if (!real)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = real(curl, option, va_arg(args, long));
    else if (option < CURLOPTTYPE_OFF_T)
        result = real(curl, option, va_arg(args, void*)); // data, strings, lists and callbacks
    else if (option < CURLOPTTYPE_BLOB)
        result = real(curl, option, va_arg(args, curl_off_t));
    else
        result = real(curl, option, va_arg(args, void*));
    va_end(args);
    return result;
}

// Every kind of information is returned through a pointer.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...)
{
    ZV_CURL_FN(curl_easy_getinfo);
    if (!real)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    void* out = va_arg(args, void*);
    va_end(args);
    return real(curl, info, out);
}

CURLcode curl_easy_perform(CURL* curl)
{
    ZV_CURL_FN(curl_easy_perform);
    return real ? real(curl) : CURLE_FAILED_INIT;
}

void curl_easy_cleanup(CURL* curl)
{
    ZV_CURL_FN(curl_easy_cleanup);
    if (real)
        real(curl);
}

curl_mime* curl_mime_init(CURL* easy)
{
    ZV_CURL_FN(curl_mime_init);
    return real ? real(easy) : nullptr;
}

void curl_mime_free(curl_mime* mime)
{
    ZV_CURL_FN(curl_mime_free);
    if (real)
        real(mime);
}

curl_mimepart* curl_mime_addpart(curl_mime* mime)
{
    ZV_CURL_FN(curl_mime_addpart);
    return real ? real(mime) : nullptr;
}

CURLcode curl_mime_name(curl_mimepart* part, const char* name)
{
    ZV_CURL_FN(curl_mime_name);
    return real ? real(part, name) : CURLE_FAILED_INIT;
}

CURLcode curl_mime_filename(curl_mimepart* part, const char* filename)
{
    ZV_CURL_FN(curl_mime_filename);
    return real ? real(part, filename) : CURLE_FAILED_INIT;
}

CURLcode curl_mime_data(curl_mimepart* part, const char* data, size_t size)
{
    ZV_CURL_FN(curl_mime_data);
    return real ? real(part, data, size) : CURLE_FAILED_INIT;
}

CURLcode curl_mime_filedata(curl_mimepart* part, const char* filename)
{
    ZV_CURL_FN(curl_mime_filedata);
    return real ? real(part, filename) : CURLE_FAILED_INIT;
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* data)
{
    ZV_CURL_FN(curl_slist_append);
    return real ? real(list, data) : nullptr;
}

void curl_slist_free_all(struct curl_slist* list)
{
    ZV_CURL_FN(curl_slist_free_all);
    if (real)
        real(list);
}

} // extern "C"

#undef ZV_CURL_FN
