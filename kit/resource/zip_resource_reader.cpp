/*
 * Serves resource files out of a libzip archive. Open opens the file and applies the password.
 * OpenPackedResources may then swap the archive for an inner zip held in memory, and CheckPassword
 * proves the password by reading one encrypted entry. Afterwards ReadFile and Exists normalise the
 * path and, under m_mutex, look the name up. ReadFile reads the entry through ReadIndex, which
 * enforces the size cap and the exact stated length.
 */
#include "kit/resource/zip_resource_reader.h"

#include <zip.h>

#include "kit/resource/resource_packer.h"
#include "kit/resource/resource_path.h"

namespace ui {

namespace {

void SetError(std::string* error, const char* text) {
    if (error) *error = text;
}

bool IsFolderEntry(const char* name) {
    const std::string_view n(name ? name : "");
    return n.empty() || n.back() == '/';
}

}  // namespace

ZipResourceReader::ZipResourceReader(struct zip* archive) : m_archive(archive) {}

ZipResourceReader::~ZipResourceReader() {
    if (m_archive) zip_discard(m_archive);
}

std::unique_ptr<ZipResourceReader> ZipResourceReader::Open(const std::string& archivePath,
                                                           const std::string& password,
                                                           std::string* error) {
    int code = 0;
    struct zip* archive = zip_open(archivePath.c_str(), ZIP_RDONLY, &code);
    if (!archive) {
        // Only a missing file gets its own reason; every other open error shares one text.
        SetError(error, code == ZIP_ER_NOENT ? "archive not found" : "archive cannot be opened");
        return nullptr;
    }
    if (!password.empty() && zip_set_default_password(archive, password.c_str()) != 0) {
        zip_discard(archive);
        SetError(error, "archive cannot be opened");
        return nullptr;
    }
    // From here the reader owns the archive, so a failure below discards it through the destructor
    // when the null is returned.
    std::unique_ptr<ZipResourceReader> reader(new ZipResourceReader(archive));
    if (!reader->OpenPackedResources(error) || !reader->CheckPassword(error)) return nullptr;
    return reader;
}

bool ZipResourceReader::OpenPackedResources(std::string* error) {
    // Only an archive whose single entry, at index 0, has the packed name is unwrapped; any other
    // archive is kept as it is and passes.
    if (zip_get_num_entries(m_archive, 0) != 1 || zip_name_locate(m_archive, kPackedResourcesEntry, 0) != 0)
        return true;
    // Read in full, which checks the password by the entry's MAC.
    std::vector<uint8_t> packed;
    if (!ReadIndex(0, packed)) {
        SetError(error, "wrong password or damaged archive");
        return false;
    }
    zip_error_t zipError;
    zip_error_init(&zipError);
    // Flag 0 keeps libzip from freeing the buffer; the vector stays its owner.
    zip_source_t* source = zip_source_buffer_create(packed.data(), packed.size(), 0, &zipError);
    struct zip* inner = source ? zip_open_from_source(source, ZIP_RDONLY, &zipError) : nullptr;
    zip_error_fini(&zipError);
    if (!inner) {
        // When zip_open_from_source fails the source is still the caller's, so it is freed here;
        // on success the inner archive owns it.
        if (source) zip_source_free(source);
        SetError(error, "archive cannot be opened");
        return false;
    }
    zip_discard(m_archive);
    m_archive = inner;
    // The source reads these bytes in place: they stay as long as the archive.
    m_packed = std::move(packed);
    return true;
}

bool ZipResourceReader::CheckPassword(std::string* error) const {
    // The smallest encrypted entry is read in full: the header check alone lets a wrong password
    // through now and then, the CRC or MAC at the end does not.
    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    bool found = false;
    uint64_t best = 0;
    uint64_t bestSize = 0;
    // Example: encrypted entries of 900 and 40 bytes and an unencrypted one of 5 bytes pick the
    // 40-byte entry. On equal sizes the lower index stays, because only a strictly smaller size
    // replaces it.
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_archive, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
        if (IsFolderEntry(st.name)) continue;
        if (!(st.valid & ZIP_STAT_ENCRYPTION_METHOD) || st.encryption_method == ZIP_EM_NONE) continue;
        if (!found || st.size < bestSize) {
            found = true;
            best = static_cast<uint64_t>(i);
            bestSize = st.size;
        }
    }
    // An archive with no encrypted file entry, such as an unencrypted inner zip, has nothing to
    // check and passes.
    if (!found) return true;
    std::vector<uint8_t> data;
    if (!ReadIndex(best, data)) {
        SetError(error, "wrong password or damaged archive");
        return false;
    }
    return true;
}

bool ZipResourceReader::ReadIndex(uint64_t index, std::vector<uint8_t>& data) const {
    data.clear();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_archive, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return false;
    // The stated size is checked before anything is allocated, so the cap bounds the buffer.
    if (st.size > kMaxResourceFileSize) return false;
    zip_file_t* file = zip_fopen_index(m_archive, index, 0);
    if (!file) return false;
    data.resize(static_cast<size_t>(st.size));
    size_t done = 0;
    bool ok = true;
    while (true) {
        // One byte of room past the stated size tells an entry that is longer than it claims.
        if (done == data.size()) data.push_back(0);
        // Example: stated size 10. The reads fill 10 bytes, a spare byte is added, and the next
        // read returns 0, so done equals 10 and the data is cut back to 10. Reading 11 bytes
        // fails, and an entry that ends at 8 fails the final comparison.
        const zip_int64_t n = zip_fread(file, data.data() + done, data.size() - done);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
        if (done > st.size) {
            ok = false;
            break;
        }
    }
    zip_fclose(file);
    if (!ok || done != st.size) {
        data.clear();
        return false;
    }
    data.resize(done);
    return true;
}

bool ZipResourceReader::ReadFile(const std::string& path, std::vector<uint8_t>& data) const {
    data.clear();
    std::string normalized;
    // Paths that climb above the root, and ones that normalise to nothing such as "." or "/", name
    // no entry.
    if (!ResourcePath::Normalize(path, normalized) || normalized.empty()) return false;
    // The lookup and the read happen under one lock, so no other thread uses the archive in
    // between.
    std::lock_guard<std::mutex> lock(m_mutex);
    const zip_int64_t index = zip_name_locate(m_archive, normalized.c_str(), 0);
    if (index < 0) return false;
    return ReadIndex(static_cast<uint64_t>(index), data);
}

bool ZipResourceReader::Exists(const std::string& path) const {
    std::string normalized;
    if (!ResourcePath::Normalize(path, normalized) || normalized.empty()) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    return zip_name_locate(m_archive, normalized.c_str(), 0) >= 0;
}

}  // namespace ui
