#include "frame/core/LoginCipher.h"

#include "platform/TextEncoding.h"

#include <cryptopp/base64.h>
#include <cryptopp/blowfish.h>
#include <cryptopp/filters.h>
#include <cryptopp/misc.h>
#include <cryptopp/modes.h>
#include <cryptopp/sha.h>

namespace {

// Blowfish in 8-bit cipher feedback: the feedback size is the last constructor argument.
constexpr int kFeedbackBytes = 1;

} // namespace

LoginCipher::LoginCipher(std::string_view passPhrase)
{
    std::array<uint8_t, CryptoPP::SHA512::DIGESTSIZE> digest{};
    CryptoPP::SHA512().CalculateDigest(digest.data(), reinterpret_cast<const CryptoPP::byte*>(passPhrase.data()),
                                       passPhrase.size());
    std::copy_n(digest.begin(), kKeyBytes, m_key.begin());
    CryptoPP::SecureWipeBuffer(digest.data(), digest.size());
    CryptoPP::ECB_Mode<CryptoPP::Blowfish>::Encryption ecb(m_key.data(), m_key.size());
    ecb.ProcessData(m_iv.data(), m_iv.data(), m_iv.size());
}

LoginCipher::~LoginCipher()
{
    CryptoPP::SecureWipeBuffer(m_key.data(), m_key.size());
}

std::string LoginCipher::Encrypt(std::string_view plain) const
{
    std::string cipher(plain.size(), '\0');
    if (!plain.empty()) {
        CryptoPP::CFB_Mode<CryptoPP::Blowfish>::Encryption cfb(m_key.data(), m_key.size(), m_iv.data(),
                                                                kFeedbackBytes);
        cfb.ProcessData(reinterpret_cast<CryptoPP::byte*>(cipher.data()),
                        reinterpret_cast<const CryptoPP::byte*>(plain.data()), plain.size());
    }
    std::string stored;
    CryptoPP::StringSource(cipher, true, new CryptoPP::Base64Encoder(new CryptoPP::StringSink(stored), false));
    return stored;
}

std::string LoginCipher::Decrypt(std::string_view stored) const
{
    std::string cipher;
    CryptoPP::StringSource(reinterpret_cast<const CryptoPP::byte*>(stored.data()), stored.size(), true,
                           new CryptoPP::Base64Decoder(new CryptoPP::StringSink(cipher)));
    std::string plain(cipher.size(), '\0');
    if (!cipher.empty()) {
        CryptoPP::CFB_Mode<CryptoPP::Blowfish>::Decryption cfb(m_key.data(), m_key.size(), m_iv.data(),
                                                                kFeedbackBytes);
        cfb.ProcessData(reinterpret_cast<CryptoPP::byte*>(plain.data()),
                        reinterpret_cast<const CryptoPP::byte*>(cipher.data()), cipher.size());
    }
    return Utf8OrWindows1252(plain);
}
