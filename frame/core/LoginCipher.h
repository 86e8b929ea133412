#pragma once
// The stored form of the login values of tbl_system: the Base64 text (standard alphabet, "=" padding, no line
// breaks) of the value's bytes encrypted with Blowfish in 8-bit cipher feedback, which keeps the length.
// Key: the first 56 bytes of the SHA-512 digest of the pass phrase. Initial vector: eight zero bytes
// encrypted once with that key; every value starts from it. Databases rely on this form: it never changes.
// Values go in as UTF-8; a decrypted value that is not UTF-8 (older databases hold Windows-1252) is read as
// Windows-1252. Nothing here logs, shows or keeps a value.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class LoginCipher {
public:
    static constexpr size_t kKeyBytes = 56;

    explicit LoginCipher(std::string_view passPhrase);
    ~LoginCipher();
    LoginCipher(const LoginCipher&) = delete;
    LoginCipher& operator=(const LoginCipher&) = delete;

    std::string Encrypt(std::string_view plain) const;
    // The plain text of a stored value; an empty stored value gives an empty text. A text that is not valid
    // Base64 gives some unusable text, never an error.
    std::string Decrypt(std::string_view stored) const;
    const std::array<uint8_t, 8>& InitialVector() const { return m_iv; }

private:
    std::array<uint8_t, kKeyBytes> m_key{};
    std::array<uint8_t, 8> m_iv{};
};
