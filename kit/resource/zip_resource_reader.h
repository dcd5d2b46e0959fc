#pragma once
// Resources read from a zip archive, optionally encrypted (traditional PKWARE, as `zip -P`
// writes, or AES). The password comes from the caller (the deployment settings); it is never
// logged or put into an error text.

#include <memory>
#include <mutex>
#include <string>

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

    struct zip* m_archive;
    // libzip archives are not safe for concurrent use.
    mutable std::mutex m_mutex;
};

}  // namespace ui
