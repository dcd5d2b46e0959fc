/*
 * Pure string functions for resource paths. Normalize splits on either separator and resolves "."
 * and ".." into a '/'-joined relative path. Join puts exactly one separator between two parts, and
 * IsAbsolute recognises a root path by its leading '/'.
 */
#include "kit/resource/resource_path.h"

#include <vector>

namespace ui::ResourcePath {

// Example: "a\\b/./../c" keeps a and b, drops ".", pops b on "..", keeps c and gives "a/c". "/x"
// and "x/" both give "x" because empty segments vanish, and "a/../.." fails at its second "..".
bool Normalize(std::string_view path, std::string& out) {
    std::vector<std::string> segments;
    std::string segment;
    auto flush = [&]() -> bool {
        if (segment.empty() || segment == ".") {
            segment.clear();
            return true;
        }
        if (segment == "..") {
            segment.clear();
            if (segments.empty()) return false;
            segments.pop_back();
            return true;
        }
        segments.push_back(std::move(segment));
        segment.clear();
        return true;
    };
    for (char c : path) {
        if (c == '/' || c == '\\') {
            if (!flush()) return false;
        } else {
            segment.push_back(c);
        }
    }
    // The last segment has no separator after it, so it is flushed here.
    if (!flush()) return false;
    std::string result;
    for (const std::string& s : segments) {
        if (!result.empty()) result.push_back('/');
        result += s;
    }
    // `out` is written only on success, so a failed call leaves its old value.
    out = std::move(result);
    return true;
}

std::string Join(std::string_view base, std::string_view path) {
    if (base.empty()) return std::string(path);
    if (path.empty()) return std::string(base);
    std::string result(base);
    // Example: base "res" and path "/img/a.png" give "res/img/a.png", because the path's leading
    // separators are skipped.
    if (result.back() != '/' && result.back() != '\\') result.push_back('/');
    size_t start = 0;
    while (start < path.size() && (path[start] == '/' || path[start] == '\\')) ++start;
    result.append(path.substr(start));
    return result;
}

bool IsAbsolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

}  // namespace ui::ResourcePath
