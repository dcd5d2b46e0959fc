#pragma once
// Paths inside the resources: '/'-separated and relative to a base. Pure functions.

#include <string>
#include <string_view>

namespace ui::ResourcePath {

// '\' becomes '/', empty and "." segments go, ".." removes the segment before it. False when a
// ".." would climb above the start (the path would leave the resources).
bool Normalize(std::string_view path, std::string& out);

// `base` + '/' + `path` (no doubled separator; an empty side gives the other).
std::string Join(std::string_view base, std::string_view path);

// True for a file-system path from the root ("/home/…"); such paths are read from disk.
bool IsAbsolute(std::string_view path);

}  // namespace ui::ResourcePath
