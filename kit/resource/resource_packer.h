#pragma once
// Packing a resource folder into the password-protected archive the program reads.
//
// The archive holds one entry, kPackedResourcesEntry: an ordinary zip of the resources,
// encrypted as a whole with the zip format's traditional password encryption (what `zip -P`
// writes). A reader decrypts that entry once, checking it by its CRC, and then reads every
// resource from the decrypted copy. The password is a deployment setting kept beside the
// archive, so the encryption keeps the resources from casual reading and tells a wrong password
// or a damaged archive; AES-256 would buy nothing more and costs a thousand rounds of HMAC-SHA1
// and the set-up of OpenSSL at every start.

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
