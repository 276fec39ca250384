/*
 * Declares an incremental MD5 hasher whose hex text is available once finalize() has run; until
 * then hexdigest() returns an empty string.
 */
#pragma once

#include <iosfwd>
#include <string>

// RFC 1321 message digest, used to derive unique names.
class MD5
{
public:
    MD5();
    // Hashes the whole text and finalizes, so the digest can be read at once.
    explicit MD5(const std::string& text);
    void update(const unsigned char* input, unsigned int length);
    void update(const char* input, unsigned int length);
    MD5& finalize();
    std::string hexdigest() const;
    std::string md5() const { return hexdigest(); }
    friend std::ostream& operator<<(std::ostream& out, MD5 md5);

private:
    void init();
    void transform(const unsigned char block[64]);
    static void decode(unsigned int output[], const unsigned char input[], unsigned int len);
    static void encode(unsigned char output[], const unsigned int input[], unsigned int len);

    bool finalized = false;
    unsigned char buffer[64];
    // Bits fed so far, as a 64-bit number in two words.
    unsigned int count[2];
    unsigned int state[4];
    unsigned char digest[16];
};
