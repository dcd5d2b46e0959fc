/*
 * Builds the deployable resource archive in two passes. PackResourceArchive lists and sorts the
 * regular files under the resources folder, and PackPlain zips them into an in-memory source. That
 * source becomes the single entry of a new archive file, stored uncompressed and encrypted with
 * the password. Each libzip handle is held in a unique_ptr that frees or discards it, and is
 * released only where libzip has taken it over or closed it, so a failing path discards an archive
 * rather than writing it.
 */
#include "kit/resource/resource_packer.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace ui {

namespace {

namespace fs = std::filesystem;

// Lets failures return in one statement, and leaves `error` alone when it is null.
bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

bool IsBuildFile(const fs::path& path) {
    return path.filename() == "CMakeLists.txt" || path.extension() == ".cmake";
}

struct ArchiveDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveDiscard>;

struct SourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using Source = std::unique_ptr<zip_source_t, SourceFree>;

// The plain zip of the files, in memory: the source keeps the bytes once the archive is closed.
Source PackPlain(const fs::path& source, const std::vector<fs::path>& files, std::string* error) {
    zip_error_t zipError;
    zip_error_init(&zipError);
    // An empty buffer source that the archive below writes into.
    Source bytes(zip_source_buffer_create(nullptr, 0, 0, &zipError));
    zip_error_fini(&zipError);
    if (!bytes) {
        Fail(error, "out of memory");
        return nullptr;
    }
    // The archive takes a reference of its own; ours keeps the bytes after it is closed.
    zip_source_keep(bytes.get());
    zip_error_init(&zipError);
    // ZIP_TRUNCATE starts a new, empty archive in the buffer.
    Archive plain(zip_open_from_source(bytes.get(), ZIP_TRUNCATE, &zipError));
    zip_error_fini(&zipError);
    if (!plain) {
        // After zip_source_keep two references exist; this drops one, and `bytes` drops the other.
        zip_source_free(bytes.get());
        Fail(error, "out of memory");
        return nullptr;
    }
    for (const fs::path& file : files) {
        // Names are relative to `source`, so they start with "resources/" and use '/' separators
        // on every platform.
        const std::string name = fs::relative(file, source).generic_string();
        // Start 0 and length -1 take the whole file.
        zip_source_t* data = zip_source_file(plain.get(), file.c_str(), 0, -1);
        if (data == nullptr || zip_file_add(plain.get(), name.c_str(), data, ZIP_FL_ENC_UTF_8) < 0) {
            // zip_file_add takes the source only on success, so a refused source is freed here.
            if (data != nullptr) zip_source_free(data);
            Fail(error, "cannot add " + name);
            return nullptr;
        }
    }
    // Closing writes the zip into `bytes`. On failure `plain` is still open and is discarded; on
    // success the handle is gone, so it is released rather than discarded.
    if (zip_close(plain.get()) != 0) {
        Fail(error, std::string("cannot pack: ") + zip_strerror(plain.get()));
        return nullptr;
    }
    (void)plain.release();
    return bytes;
}

}  // namespace

bool PackResourceArchive(const std::string& source, const std::string& archive,
                         const std::string& password, std::string* error) {
    if (password.empty()) return Fail(error, "no password");
    const fs::path folder = fs::path(source) / "resources";
    std::vector<fs::path> files;
    std::error_code listError;
    // Listing stops at the first error, which then fails the whole pack.
    for (fs::recursive_directory_iterator it(folder, listError), end; !listError && it != end;
         it.increment(listError)) {
        if (it->is_regular_file() && !IsBuildFile(it->path())) files.push_back(it->path());
    }
    if (listError) return Fail(error, "cannot list " + folder.string());
    // Sorting makes the entry order independent of the order in which the file system lists files.
    std::sort(files.begin(), files.end());

    Source plain = PackPlain(source, files, error);
    if (!plain) return false;

    int code = 0;
    Archive packed(zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!packed) return Fail(error, "cannot create " + archive);
    // On failure, `plain` still owns the source and frees it, and `packed` is discarded without
    // writing.
    const zip_int64_t index = zip_file_add(packed.get(), kPackedResourcesEntry, plain.get(), 0);
    if (index < 0) return Fail(error, std::string("cannot add the resources: ") + zip_strerror(packed.get()));
    (void)plain.release();  // the archive owns it now
    const auto entry = static_cast<zip_uint64_t>(index);
    // Its entries are compressed already.
    if (zip_set_file_compression(packed.get(), entry, ZIP_CM_STORE, 0) != 0 ||
        zip_file_set_encryption(packed.get(), entry, ZIP_EM_TRAD_PKWARE, password.c_str()) != 0) {
        return Fail(error, std::string("cannot encrypt: ") + zip_strerror(packed.get()));
    }
    // The file on disk is written only here; a failed close leaves `packed` to be discarded.
    if (zip_close(packed.get()) != 0) return Fail(error, std::string("cannot write: ") + zip_strerror(packed.get()));
    (void)packed.release();
    return true;
}

}  // namespace ui
