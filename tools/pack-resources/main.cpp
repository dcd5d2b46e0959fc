// pz-pack-resources <source folder> <archive> <password file>
//
// Packs every file below <source folder>/resources (but the build's own CMakeLists.txt and
// *.cmake) into a new encrypted archive (see kit/resource/resource_packer.h). The password is
// read from a file so that it never appears on a command line, where every user of the machine
// can read it while the build runs.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "kit/resource/resource_packer.h"

namespace {

std::string ReadPassword(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto end = text.find_last_not_of(" \t\r\n");
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: pz-pack-resources <source folder> <archive> <password file>\n");
        return 2;
    }
    const std::string password = ReadPassword(argv[3]);
    if (password.empty()) {
        std::fprintf(stderr, "pz-pack-resources: no password in %s\n", argv[3]);
        return 1;
    }
    std::string error;
    if (!ui::PackResourceArchive(argv[1], argv[2], password, &error)) {
        std::fprintf(stderr, "pz-pack-resources: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
