// pz-pack-resources <source folder> <archive> <password file>
//
// Packs every file below <source folder>/resources (but the build's own CMakeLists.txt and
// *.cmake) into a new encrypted zip archive, each entry named "resources/...". The password is
// read from a file so that it never appears on a command line, where every user of the machine
// can read it while the build runs.

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool IsBuildFile(const fs::path& path) {
    return path.filename() == "CMakeLists.txt" || path.extension() == ".cmake";
}

std::string ReadPassword(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto end = text.find_last_not_of(" \t\r\n");
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

int Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "pz-pack-resources: %s: %s\n", what, detail.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: pz-pack-resources <source folder> <archive> <password file>\n");
        return 2;
    }
    const fs::path source = argv[1];
    const std::string password = ReadPassword(argv[3]);
    if (password.empty())
        return Fail("no password in", argv[3]);

    std::vector<fs::path> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(source / "resources", error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_regular_file() && !IsBuildFile(it->path()))
            files.push_back(it->path());
    }
    if (error)
        return Fail("cannot list", (source / "resources").string());
    std::sort(files.begin(), files.end());

    const zip_uint16_t method =
        zip_encryption_method_supported(ZIP_EM_AES_256, 1) ? ZIP_EM_AES_256 : ZIP_EM_TRAD_PKWARE;
    int code = 0;
    zip_t* archive = zip_open(argv[2], ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr)
        return Fail("cannot create", argv[2]);
    for (const fs::path& file : files) {
        const std::string name = fs::relative(file, source).generic_string();
        zip_source_t* data = zip_source_file(archive, file.c_str(), 0, -1);
        const zip_int64_t index =
            data == nullptr ? -1 : zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            if (data != nullptr)
                zip_source_free(data);
            zip_discard(archive);
            return Fail("cannot add", name);
        }
        if (zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), method, password.c_str()) != 0) {
            const std::string reason = zip_strerror(archive);
            zip_discard(archive);
            return Fail("cannot encrypt", reason);
        }
    }
    if (zip_close(archive) != 0) {
        const std::string reason = zip_strerror(archive);
        zip_discard(archive);
        return Fail("cannot write", reason);
    }
    return 0;
}
