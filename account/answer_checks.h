#pragma once
// Checks on what the account service hands back before the program acts on it. Pure functions:
// no state, never throw, callable on any thread.

#include <string>

// True when the bytes start like a PNG, JPEG, GIF or BMP picture.
bool LooksLikeImage(const std::string& head);

// True for an absolute http or https address with a host and no blanks or control characters;
// false for every other scheme (file, ftp, javascript, …) and for anything unparsable.
bool IsWebAddress(const std::string& url);

// True when signed requests may go to this service address: https, or plain http to a loopback
// address (localhost, 127.0.0.0/8, ::1) for local testing. Anything else would send the token,
// openid and machine id in the clear. The same rule holds for the addresses the service hands
// out: the head picture's and the update's.
bool IsPrivateServiceAddress(const std::string& url);

// True for an http or https address whose host is a loopback address (localhost, 127.0.0.0/8 in
// dotted decimal, ::1): requests there never leave the machine, so they never go through a proxy.
bool IsLoopbackAddress(const std::string& url);

// True when `candidate` is a newer dotted version than `running` ("1.0.10.0" > "1.0.9.0",
// missing parts count as 0). Either text empty or not made of dot-separated decimal numbers:
// false.
bool IsNewerVersion(const std::wstring& candidate, const std::wstring& running);
