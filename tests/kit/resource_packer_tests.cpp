// The program's resource archive: packed as one entry under the zip format's traditional
// password encryption, opened without a single key derivation however many resources are read.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/resource/resource_packer.h"
#include "kit/resource/zip_resource_reader.h"
#include "kit_test_util.h"

namespace {
std::atomic<int> g_keyDerivations{0};
}  // namespace

// libzip derives the key of every AES entry it opens through OpenSSL's PBKDF2; counted here on
// the way through (the test executable's definition comes first for libzip's call).
extern "C" int PKCS5_PBKDF2_HMAC_SHA1(const char* pass, int passLength, const unsigned char* salt,
                                      int saltLength, int iterations, int keyLength, unsigned char* out) {
    using Derive = int (*)(const char*, int, const unsigned char*, int, int, int, unsigned char*);
    static const auto derive = reinterpret_cast<Derive>(dlsym(RTLD_NEXT, "PKCS5_PBKDF2_HMAC_SHA1"));
    ++g_keyDerivations;
    return derive ? derive(pass, passLength, salt, saltLength, iterations, keyLength, out) : 0;
}

namespace {

namespace fs = std::filesystem;

const std::string kPassword = "Ab3dE6gH9jK2mN5p";

// Every file of the resource set, as the reader names it.
std::vector<std::string> ResourceNames(const fs::path& base) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(base / "resources"))
        if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), base).generic_string());
    return names;
}

struct ArchiveCase {
    const char* name;
    // Writes the archive of base/"resources" at the path.
    bool (*pack)(const fs::path& base, const fs::path& archive);
    // Key derivations for opening it and reading every resource three times.
    int derivations;
};

const ArchiveCase kArchiveCases[] = {
    {"PackedForTheProgram",
     [](const fs::path& base, const fs::path& archive) {
         return ui::PackResourceArchive(base.string(), archive.string(), kPassword);
     },
     0},
    // Each AES entry has a salt of its own: one derivation to check the password, then one
    // for every read. The counter's own check.
    {"AesEveryEntry",
     [](const fs::path& base, const fs::path& archive) {
         return kittest::ZipWithLibzip(base, archive, kPassword, ZIP_EM_AES_256);
     },
     -1},
};

class PackedResources : public ::testing::TestWithParam<ArchiveCase> {
protected:
    void SetUp() override { kittest::WriteTestResources(dir.Path()); }
    kittest::TempDir dir;
};

TEST_P(PackedResources, KeyDerivationsForEveryResourceReadThrice) {
    const ArchiveCase& c = GetParam();
    const fs::path archive = dir.Path() / "resources.zip";
    ASSERT_TRUE(c.pack(dir.Path(), archive));
    const std::vector<std::string> names = ResourceNames(dir.Path());
    ASSERT_GE(names.size(), 5u);

    g_keyDerivations = 0;
    std::string error;
    const auto reader = ui::ZipResourceReader::Open(archive.string(), kPassword, &error);
    ASSERT_NE(reader, nullptr) << error;
    for (int round = 0; round < 3; ++round) {
        for (const std::string& name : names) {
            std::vector<uint8_t> data;
            EXPECT_TRUE(reader->ReadFile(name, data)) << name;
            EXPECT_EQ(data.size(), fs::file_size(dir.Path() / name)) << name;
        }
    }
    const int expected = c.derivations >= 0 ? c.derivations : 1 + 3 * static_cast<int>(names.size());
    EXPECT_EQ(g_keyDerivations.load(), expected);
}

INSTANTIATE_TEST_SUITE_P(Archives, PackedResources, ::testing::ValuesIn(kArchiveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The archive shows nothing of what it holds without the password: one entry, encrypted as
// `zip -P` encrypts.
TEST(PackResourceArchive, HoldsOneEntryEncryptedAsTheZipCommandDoes) {
    kittest::TempDir dir;
    kittest::WriteTestResources(dir.Path());
    kittest::WriteFile(dir.Path() / "resources" / "CMakeLists.txt", "# the build's own");
    const fs::path archive = dir.Path() / "resources.zip";
    ASSERT_TRUE(ui::PackResourceArchive(dir.Path().string(), archive.string(), kPassword));

    int code = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &code);
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(zip_get_num_entries(zip, 0), 1);
    zip_stat_t st;
    zip_stat_init(&st);
    ASSERT_EQ(zip_stat_index(zip, 0, 0, &st), 0);
    EXPECT_STREQ(st.name, ui::kPackedResourcesEntry);
    EXPECT_EQ(st.encryption_method, ZIP_EM_TRAD_PKWARE);
    EXPECT_EQ(zip_fopen_index(zip, 0, 0), nullptr) << "no password, no reading";
    zip_discard(zip);

    const auto reader = ui::ZipResourceReader::Open(archive.string(), kPassword);
    ASSERT_NE(reader, nullptr);
    EXPECT_FALSE(reader->Exists("resources/CMakeLists.txt")) << "the build's own files stay out";
    EXPECT_TRUE(reader->Exists("resources/themes/default/global.xml"));
}

// An archive of the packed form whose one entry decrypts to something that is no zip.
TEST(PackResourceArchive, PackedEntryThatIsNoArchiveFailsCleanly) {
    kittest::TempDir dir;
    const fs::path archive = dir.Path() / "resources.zip";
    int code = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(zip, nullptr);
    static const char junk[] = "PK\x03\x04 not really an archive";
    zip_source_t* source = zip_source_buffer(zip, junk, sizeof(junk) - 1, 0);
    const zip_int64_t index = zip_file_add(zip, ui::kPackedResourcesEntry, source, 0);
    ASSERT_GE(index, 0);
    ASSERT_EQ(zip_file_set_encryption(zip, static_cast<zip_uint64_t>(index), ZIP_EM_TRAD_PKWARE, kPassword.c_str()), 0);
    ASSERT_EQ(zip_close(zip), 0);

    std::string error;
    EXPECT_EQ(ui::ZipResourceReader::Open(archive.string(), kPassword, &error), nullptr);
    EXPECT_EQ(error, "archive cannot be opened");
}

TEST(PackResourceArchive, RefusesAnEmptyPasswordAndAMissingFolder) {
    kittest::TempDir dir;
    std::string error;
    EXPECT_FALSE(ui::PackResourceArchive(dir.Path().string(), (dir.Path() / "a.zip").string(), kPassword, &error));
    EXPECT_FALSE(error.empty());
    kittest::WriteTestResources(dir.Path());
    EXPECT_FALSE(ui::PackResourceArchive(dir.Path().string(), (dir.Path() / "b.zip").string(), "", &error));
    EXPECT_FALSE(fs::exists(dir.Path() / "b.zip"));
}

}  // namespace
