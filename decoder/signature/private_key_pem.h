// The publisher's private key as a file: unencrypted PKCS#8 in PEM armour
// ("BEGIN PRIVATE KEY"), the form common tools read and write, so a key made
// on one system signs on another. Only P-384 keys that carry their public
// point are taken: nothing here can derive the point from d.
#pragma once

#include <string>
#include <string_view>

#include "core/platform/ecdsa.h"

namespace bw::signature {

std::string EncodePrivateKeyPem(const platform::P384PrivateKey& key);

// False, leaving `out` untouched, for anything but such a key: another
// curve or algorithm, an encrypted key, damaged armour or DER.
bool DecodePrivateKeyPem(std::string_view pem, platform::P384PrivateKey& out);

}  // namespace bw::signature
