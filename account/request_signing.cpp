/*
 * Signs account requests by pairing a fresh timestamp with a token hashed from that timestamp and
 * the deployment secret.
 */
#include "account/request_signing.h"

#include "app/deploy_settings.h"
#include "app/md5.h"
#include "app/text_util.h"

std::string MakeRequestToken(const std::string& timestamp, const std::string& secret) {
    Md5 md5;
    md5.Update(timestamp);
    md5.Update(secret);
    return md5.HexDigest();
}

bool BuildAuthHeaders(HeaderList& headers) {
    const std::string secret = CurrentDeploySettings().signSecret;
    if (secret.empty()) {
        return false;
    }
    // One timestamp feeds both the token and its header, so the service recomputes the token from
    // exactly the value it receives.
    const std::string timestamp = UnixTimeString();
    headers.push_back("token: " + MakeRequestToken(timestamp, secret));
    headers.push_back("timestamp: " + timestamp);
    return true;
}
