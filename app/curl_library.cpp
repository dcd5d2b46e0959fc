// Keeps <curl/curl.h> from defining curl_easy_setopt and curl_easy_getinfo as type-checking
// macros: this file defines the functions themselves.
#define CURL_DISABLE_TYPECHECK

#include "app/curl_library.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdarg>
#include <mutex>

namespace {

// The library is opened by this exact name only; if it cannot be opened, every function below
// fails.
constexpr const char* kLibraryName = "libcurl.so.4";

// Pointers into the loaded library, filled by Load, each typed from the declaration in
// <curl/curl.h>.
struct CurlLibrary {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_escape) easyEscape = nullptr;
    decltype(&curl_free) free = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
    decltype(&curl_url) url = nullptr;
    decltype(&curl_url_set) urlSet = nullptr;
    decltype(&curl_url_get) urlGet = nullptr;
    decltype(&curl_url_cleanup) urlCleanup = nullptr;
};

// The flags of the program's curl_global_init; -1 while it has not called it.
std::atomic<long> g_globalFlags{-1};
// Makes Load run at most once even when threads race; its outcome, failure included, is kept and
// never retried.
std::once_flag g_loadOnce;
// Stays null until a load succeeds and then never changes; functions that must not trigger a load
// read it directly.
std::atomic<const CurlLibrary*> g_library{nullptr};

// Function is deduced from the field, so dlsym's result is cast to that field's exact type.
template <typename Function>
bool Resolve(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

const CurlLibrary* Load() {
    // RTLD_NOW resolves the library's own dependencies at once, so a broken install fails here
    // rather than in a later call.
    void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return nullptr;
    // Static, so the returned pointer stays valid for the whole process.
    static CurlLibrary library;
    // All fourteen symbols must resolve; otherwise the library is closed and treated as absent, so
    // no null member is ever called.
    const bool complete =
        Resolve(handle, "curl_global_init", library.globalInit) &&
        Resolve(handle, "curl_easy_init", library.easyInit) &&
        Resolve(handle, "curl_easy_setopt", library.easySetopt) &&
        Resolve(handle, "curl_easy_perform", library.easyPerform) &&
        Resolve(handle, "curl_easy_getinfo", library.easyGetinfo) &&
        Resolve(handle, "curl_easy_cleanup", library.easyCleanup) &&
        Resolve(handle, "curl_easy_escape", library.easyEscape) &&
        Resolve(handle, "curl_free", library.free) &&
        Resolve(handle, "curl_slist_append", library.slistAppend) &&
        Resolve(handle, "curl_slist_free_all", library.slistFreeAll) &&
        Resolve(handle, "curl_url", library.url) &&
        Resolve(handle, "curl_url_set", library.urlSet) &&
        Resolve(handle, "curl_url_get", library.urlGet) &&
        Resolve(handle, "curl_url_cleanup", library.urlCleanup);
    if (!complete) {
        dlclose(handle);
        return nullptr;
    }
    // The global set-up runs with the flags of any earlier curl_global_init, e.g. CURL_GLOBAL_ALL
    // from Init, else with CURL_GLOBAL_DEFAULT.
    const long flags = g_globalFlags.load();
    library.globalInit(flags >= 0 ? flags : CURL_GLOBAL_DEFAULT);
    return &library;
}

// Loads the library at the first call; null when it cannot be loaded.
const CurlLibrary* Library() {
    // Every later call gets the stored result at once, including null after a failed load.
    std::call_once(g_loadOnce, [] { g_library = Load(); });
    return g_library.load();
}

}  // namespace

extern "C" {

// Records the flags for Load; the call is forwarded only when the library is already loaded,
// otherwise success is reported without loading anything.
CURLcode curl_global_init(long flags) {
    g_globalFlags = flags;
    if (const CurlLibrary* library = g_library.load())
        return library->globalInit(flags);
    return CURLE_OK;
}

CURL* curl_easy_init() {
    const CurlLibrary* library = Library();
    return library ? library->easyInit() : nullptr;
}

// libcurl's declarations end these two functions' named parameters with an enum, which va_start
// takes like the int it is passed as (the enums are int-sized; checked here); C++ calls that
// undefined, C and every ABI we build for do not.
static_assert(sizeof(CURLoption) == sizeof(int) && sizeof(CURLINFO) == sizeof(int));
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif

// A variadic argument can be forwarded only after being read with its real type; reading it with
// another type would be undefined.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    const CurlLibrary* library = Library();
    if (library == nullptr)
        return CURLE_FAILED_INIT;
    // The option's number tells the type of its one argument, as in libcurl itself.
    va_list arguments;
    va_start(arguments, option);
    CURLcode result;
    // The type bases ascend (long, object pointer, function pointer, off_t, blob), so e.g.
    // CURLOPT_TIMEOUT_MS, a long option below CURLOPTTYPE_OBJECTPOINT, is read as a long.
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = library->easySetopt(handle, option, va_arg(arguments, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = library->easySetopt(handle, option, va_arg(arguments, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        result = library->easySetopt(handle, option, va_arg(arguments, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        result = library->easySetopt(handle, option, va_arg(arguments, curl_off_t));
    else
        result = library->easySetopt(handle, option, va_arg(arguments, void*));
    va_end(arguments);
    return result;
}

CURLcode curl_easy_perform(CURL* handle) {
    const CurlLibrary* library = Library();
    return library ? library->easyPerform(handle) : CURLE_FAILED_INIT;
}

CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    const CurlLibrary* library = Library();
    if (library == nullptr)
        return CURLE_FAILED_INIT;
    // Every kind of information is returned through one pointer.
    va_list arguments;
    va_start(arguments, info);
    // The pointer's type must match what libcurl writes for that CURLINFO; it is passed on
    // unchanged.
    const CURLcode result = library->easyGetinfo(handle, info, va_arg(arguments, void*));
    va_end(arguments);
    return result;
}

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// This never loads the library: a handle exists only if easyInit ran, so without the library there
// is nothing to clean up.
void curl_easy_cleanup(CURL* handle) {
    if (const CurlLibrary* library = g_library.load())
        library->easyCleanup(handle);
}

// QueryString calls this with a null handle; a null return here becomes an empty query there.
char* curl_easy_escape(CURL* handle, const char* text, int length) {
    const CurlLibrary* library = Library();
    return library ? library->easyEscape(handle, text, length) : nullptr;
}

void curl_free(void* pointer) {
    // Only the library hands out what is freed here.
    if (const CurlLibrary* library = g_library.load())
        library->free(pointer);
}

// On a null return the caller still owns the list it passed in.
curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    const CurlLibrary* library = Library();
    return library ? library->slistAppend(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    if (const CurlLibrary* library = g_library.load())
        library->slistFreeAll(list);
}

CURLU* curl_url() {
    const CurlLibrary* library = Library();
    return library ? library->url() : nullptr;
}

CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* content, unsigned int flags) {
    const CurlLibrary* library = Library();
    return library ? library->urlSet(url, part, content, flags) : CURLUE_BAD_HANDLE;
}

CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** content, unsigned int flags) {
    const CurlLibrary* library = Library();
    return library ? library->urlGet(url, part, content, flags) : CURLUE_BAD_HANDLE;
}

void curl_url_cleanup(CURLU* url) {
    if (const CurlLibrary* library = g_library.load())
        library->urlCleanup(url);
}

}  // extern "C"
