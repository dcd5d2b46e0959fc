#pragma once
// Forgetting a secret (a password) held in a string: its bytes are zeroed, not merely freed, so
// they do not linger in memory the allocator hands out again. Any thread.

#include <string>

// Zeroes the whole buffer of `text`, beyond its length up to its capacity, and empties it; the
// buffer stays with the string.
void WipeText(std::string& text) noexcept;
void WipeText(std::wstring& text) noexcept;
