#pragma once
// Packing a resource folder into the password-protected archive the program reads.
//
// The archive holds one entry, kPackedResourcesEntry: an ordinary zip of the resources,
// encrypted as a whole with AES-256. A reader derives the key from the password once, for that
// entry, and then reads every resource from the decrypted copy. (Each AES entry of a zip has a
// salt of its own, so an archive of many encrypted entries costs a key derivation, a thousand
// rounds of HMAC-SHA1, for every resource read.)

#include <string>

namespace ui {

// The name of the one entry of a packed archive.
inline constexpr const char* kPackedResourcesEntry = "resources.zip";

// Writes `archive` (created or replaced) with every regular file below `source`/resources
// except the build's own (CMakeLists.txt, *.cmake), each named "resources/..." in sorted
// order. False, with a short reason in `error` when given (never the password), when the
// password is empty, the folder cannot be listed, a file cannot be read or the archive cannot be
// written. Any thread.
bool PackResourceArchive(const std::string& source, const std::string& archive,
                         const std::string& password, std::string* error = nullptr);

}  // namespace ui
