#pragma once
// What the fuzz targets share: a broken expectation is a finding, and a scratch folder of the
// process for the files a target writes.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace fuzz {

// Aborts, which libFuzzer reports with the input, when an expectation does not hold.
inline void Check(bool condition) {
    if (!condition)
        std::abort();
}

// "<temporary folder>/pz-fuzz-<name>-<pid>", made on first use.
inline const std::filesystem::path& ScratchFolder(const std::string& name) {
    static const std::filesystem::path folder = [&] {
        const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                           ("pz-fuzz-" + name + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

}  // namespace fuzz
