#pragma once
// libcurl, loaded when the program first uses it rather than when the program starts.
//
// libcurl brings some thirty libraries of its own (TLS, Kerberos, LDAP, SSH, IDN, ...) that the
// loader would otherwise map and relocate, and whose initialisers it would run, before the first
// window can show; the program needs them only for an account request. curl_library.cpp defines
// the libcurl functions the program calls (the names and signatures of <curl/curl.h>): the
// first call that needs the library loads "libcurl.so.4" and forwards to it from then on.
//
// curl_global_init is remembered, not run: the library's own global set-up runs with the
// remembered flags when the library is loaded, once, under a lock (libcurl's global set-up is
// thread-safe since 7.84). When the library cannot be loaded, every call fails as libcurl's own
// would without memory: null handles, CURLE_FAILED_INIT, CURLUE_BAD_HANDLE.
