#pragma once
// Resources read from a zip archive, optionally encrypted (traditional PKWARE, as `zip -P`
// writes, or AES). An archive packed by PackResourceArchive (its one entry a zip of the
// resources) is decrypted once when it is opened and read from memory afterwards. The password
// comes from the caller (the deployment settings); it is never logged or put into an error text.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/resource/resource_reader.h"

struct zip;

namespace ui {

class ZipResourceReader : public ResourceReader {
public:
    ~ZipResourceReader() override;

    // Opens the archive at the UTF-8 path and checks the password by reading one encrypted entry
    // in full. Null on failure (missing or damaged archive, missing or wrong password), with a
    // short reason in `error` when given.
    static std::unique_ptr<ZipResourceReader> Open(const std::string& archivePath,
                                                   const std::string& password,
                                                   std::string* error = nullptr);

    bool ReadFile(const std::string& path, std::vector<uint8_t>& data) const override;
    bool Exists(const std::string& path) const override;

private:
    explicit ZipResourceReader(struct zip* archive);
    bool ReadIndex(uint64_t index, std::vector<uint8_t>& data) const;
    bool CheckPassword(std::string* error) const;
    // When the archive is a packed one: decrypts its one entry and reads from that from now on.
    bool OpenPackedResources(std::string* error);

    struct zip* m_archive;
    // The decrypted zip of a packed archive, which m_archive then reads.
    std::vector<uint8_t> m_packed;
    // libzip archives are not safe for concurrent use.
    mutable std::mutex m_mutex;
};

}  // namespace ui
