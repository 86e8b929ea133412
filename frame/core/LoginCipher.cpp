/*
 * Turns login values into their stored text and back. The constructor derives the key from the
 * pass phrase and the initial vector from the key. Encrypt() and Decrypt() each run a fresh CFB
 * cipher from that vector, so no state carries from one value to the next.
 */
#include "frame/core/LoginCipher.h"

#include "platform/TextEncoding.h"

#include <algorithm>

#include <cryptopp/base64.h>
#include <cryptopp/blowfish.h>
#include <cryptopp/filters.h>
#include <cryptopp/misc.h>
#include <cryptopp/modes.h>
#include <cryptopp/sha.h>

namespace {

// Blowfish in 8-bit cipher feedback: the feedback size is the last constructor argument.
constexpr int kFeedbackBytes = 1;

// `in` through Blowfish-CFB-8 in the direction `Mode` names, from the initial vector.
template <class Mode>
std::string feedback(const std::array<uint8_t, LoginCipher::kKeyBytes>& key, const std::array<uint8_t, 8>& iv,
                     std::string_view in)
{
    std::string out(in.size(), '\0');
    // An empty input gives an empty output without building a cipher.
    if (!in.empty()) {
        Mode cfb(key.data(), key.size(), iv.data(), kFeedbackBytes);
        cfb.ProcessData(reinterpret_cast<CryptoPP::byte*>(out.data()),
                        reinterpret_cast<const CryptoPP::byte*>(in.data()), in.size());
    }
    return out;
}

} // namespace

LoginCipher::LoginCipher(std::string_view passPhrase)
{
    std::array<uint8_t, CryptoPP::SHA512::DIGESTSIZE> digest{};
    CryptoPP::SHA512().CalculateDigest(digest.data(), reinterpret_cast<const CryptoPP::byte*>(passPhrase.data()),
                                       passPhrase.size());
    // Only the first kKeyBytes of the 64-byte digest become the key; the whole digest is then
    // wiped.
    std::copy_n(digest.begin(), kKeyBytes, m_key.begin());
    CryptoPP::SecureWipeBuffer(digest.data(), digest.size());
    CryptoPP::ECB_Mode<CryptoPP::Blowfish>::Encryption ecb(m_key.data(), m_key.size());
    // m_iv starts as zeros; one ECB pass over its single 8-byte block encrypts it in place.
    ecb.ProcessData(m_iv.data(), m_iv.data(), m_iv.size());
}

LoginCipher::~LoginCipher()
{
    CryptoPP::SecureWipeBuffer(m_key.data(), m_key.size());
}

std::string LoginCipher::Encrypt(std::string_view plain) const
{
    const std::string cipher = feedback<CryptoPP::CFB_Mode<CryptoPP::Blowfish>::Encryption>(m_key, m_iv, plain);
    std::string stored;
    // The false turns off the encoder's line breaks.
    CryptoPP::StringSource(cipher, true, new CryptoPP::Base64Encoder(new CryptoPP::StringSink(stored), false));
    return stored;
}

std::string LoginCipher::Decrypt(std::string_view stored) const
{
    std::string cipher;
    CryptoPP::StringSource(reinterpret_cast<const CryptoPP::byte*>(stored.data()), stored.size(), true,
                           new CryptoPP::Base64Decoder(new CryptoPP::StringSink(cipher)));
    // Decoding comes before decryption because Encrypt() encodes after encrypting.
    return Utf8OrWindows1252(feedback<CryptoPP::CFB_Mode<CryptoPP::Blowfish>::Decryption>(m_key, m_iv, cipher));
}
