#pragma once

// libcurl, loaded on the first transfer instead of with the program: with
// the TLS, Kerberos, LDAP and SSH libraries it pulls in, loading and setting
// it up makes several megabytes resident that only the occasional update
// check uses.

#include <curl/curl.h>

namespace corvane {

struct CurlLibrary {
    decltype(&curl_easy_init) easyInit;
    decltype(&curl_easy_setopt) easySetopt;
    decltype(&curl_easy_getinfo) easyGetinfo;
    decltype(&curl_easy_perform) easyPerform;
    decltype(&curl_easy_cleanup) easyCleanup;
    decltype(&curl_easy_strerror) easyStrerror;
    decltype(&curl_slist_append) slistAppend;
    decltype(&curl_slist_free_all) slistFreeAll;
};

// The library with its global state set up, loaded once for the whole
// process and never unloaded (a task may outlive its transport); nothing
// when it cannot be loaded or set up.
const CurlLibrary* loadedCurlLibrary();

}  // namespace corvane
