/*
 * Computes an MD5 digest over input that may arrive in pieces. init() sets the start state,
 * update() gathers bytes into 64-byte blocks, and transform() mixes each full block into the four
 * state words. finalize() adds the padding and the bit length through update() itself, then stores
 * the 16 digest bytes that hexdigest() prints. Input passed after finalize() no longer reaches the
 * digest, because a second finalize() returns at once.
 */
#include "MD5.h"

#include <cstdio>
#include <cstring>
#include <ostream>

namespace {
inline unsigned int F(unsigned int x, unsigned int y, unsigned int z) { return (x & y) | (~x & z); }
inline unsigned int G(unsigned int x, unsigned int y, unsigned int z) { return (x & z) | (y & ~z); }
inline unsigned int H(unsigned int x, unsigned int y, unsigned int z) { return x ^ y ^ z; }
inline unsigned int I(unsigned int x, unsigned int y, unsigned int z) { return y ^ (x | ~z); }
// n must stay within 1 to 31: a shift by 32, as n = 0 would cause, is undefined for a 32-bit
// value.
inline unsigned int rotl(unsigned int x, int n) { return (x << n) | (x >> (32 - n)); }

const unsigned int K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
// Rotation per step, one row for each round of 16 steps.
const int S[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                   5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                   4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                   6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
} // namespace

MD5::MD5() { init(); }

MD5::MD5(const std::string& text)
{
    init();
    update(text.c_str(), (unsigned int)text.length());
    finalize();
}

void MD5::init()
{
    finalized = false;
    memset(buffer, 0, sizeof buffer);
    memset(digest, 0, sizeof digest);
    // The message length in bits, low word first; finalize() relies on this order when it encodes
    // the length.
    count[0] = count[1] = 0;
    state[0] = 0x67452301;
    state[1] = 0xefcdab89;
    state[2] = 0x98badcfe;
    state[3] = 0x10325476;
}

void MD5::decode(unsigned int output[], const unsigned char input[], unsigned int len)
{
    // Assembles words from single bytes, low byte first, so the result doesn't depend on the
    // host's byte order. len counts bytes and must be a multiple of 4.
    for (unsigned int i = 0, j = 0; j < len; i++, j += 4)
        output[i] = (unsigned int)input[j] | ((unsigned int)input[j + 1] << 8) | ((unsigned int)input[j + 2] << 16) |
                    ((unsigned int)input[j + 3] << 24);
}

void MD5::encode(unsigned char output[], const unsigned int input[], unsigned int len)
{
    for (unsigned int i = 0, j = 0; j < len; i++, j += 4) {
        output[j] = input[i] & 0xff;
        output[j + 1] = (input[i] >> 8) & 0xff;
        output[j + 2] = (input[i] >> 16) & 0xff;
        output[j + 3] = (input[i] >> 24) & 0xff;
    }
}

void MD5::transform(const unsigned char block[64])
{
    unsigned int x[16];
    decode(x, block, 64);
    unsigned int a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        unsigned int f;
        int g;
        if (i < 16) {
            f = F(b, c, d);
            g = i;
        } else if (i < 32) {
            f = G(b, c, d);
            // Each round reads the 16 words in another order: here i = 16, 17, 18 pick words 1, 6,
            // 11.
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = H(b, c, d);
            g = (3 * i + 5) % 16;
        } else {
            f = I(b, c, d);
            g = (7 * i) % 16;
        }
        // The old d becomes the new a, but must wait in tmp because the line for b still needs the
        // old a.
        unsigned int tmp = d;
        d = c;
        c = b;
        b = b + rotl(a + f + K[i] + x[g], S[i]);
        a = tmp;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void MD5::update(const unsigned char* input, unsigned int length)
{
    // Bytes already waiting in the buffer: a count of 560 bits is 70 bytes, so index is 6.
    unsigned int index = (count[0] >> 3) & 0x3f;
    // An unsigned sum smaller than its addend has wrapped, which carries into the high word. The
    // three bits that length << 3 loses are added separately below.
    if ((count[0] += (length << 3)) < (length << 3))
        count[1]++;
    count[1] += (length >> 29);
    unsigned int firstpart = 64 - index;
    unsigned int i = 0;
    if (length >= firstpart) {
        memcpy(&buffer[index], input, firstpart);
        transform(buffer);
        for (i = firstpart; i + 64 <= length; i += 64)
            transform(&input[i]);
        index = 0;
    }
    // Keeps the tail for the next call; if no block was filled, i is 0 and the input joins the
    // bytes already waiting.
    memcpy(&buffer[index], &input[i], length - i);
}

void MD5::update(const char* input, unsigned int length)
{
    update(reinterpret_cast<const unsigned char*>(input), length);
}

MD5& MD5::finalize()
{
    static const unsigned char padding[64] = {0x80};
    if (finalized)
        return *this;
    unsigned char bits[8];
    // Must precede the padding, since update() would count the padding bits as message length.
    encode(bits, count, 8);
    unsigned int index = (count[0] >> 3) & 0x3f;
    // Pads to 56 bytes modulo 64, leaving 8 for the length: index 3 gives 53, index 60 gives 60.
    unsigned int padLen = (index < 56) ? (56 - index) : (120 - index);
    update(padding, padLen);
    update(bits, 8);
    encode(digest, state, 16);
    memset(buffer, 0, sizeof buffer);
    memset(count, 0, sizeof count);
    finalized = true;
    return *this;
}

std::string MD5::hexdigest() const
{
    if (!finalized)
        return std::string();
    char buf[33];
    for (int i = 0; i < 16; i++)
        snprintf(buf + i * 2, 3, "%02x", digest[i]);
    return std::string(buf, 32);
}

std::ostream& operator<<(std::ostream& out, MD5 md5)
{
    return out << md5.hexdigest();
}
