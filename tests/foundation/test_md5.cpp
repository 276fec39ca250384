/*
 * Compares MD5 digests with fixed values, with the md5sum program and with the same data fed in
 * pieces. Data given to the constructor can be read as a digest at once, while update needs
 * finalize before hexdigest.
 */
#include "MD5.h"
#include "ZvTestSupport.h"

#include <QCryptographicHash>
#include <QTemporaryFile>

#include <sstream>

TEST(MD5, Rfc1321Vectors)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"}};
    for (const auto& c : cases)
        EXPECT_EQ(c.second, MD5(c.first).hexdigest()) << c.first;
}

TEST(MD5, BlockBoundariesMatchMd5sum)
{
    ZV_REQUIRE_PROGRAM("md5sum");
    // Padding takes one byte and the length eight, so 55 bytes still fill one 64-byte block and 56
    // need a second.
    for (int len : {0, 55, 56, 63, 64, 65, 1 << 20}) {
        std::string data(len, '\0');
        for (int i = 0; i < len; ++i)
            data[i] = char((i * 131 + 7) & 0xff);
        zvtest::RunResult r = zvtest::run("md5sum", {"-"}, 10000, QByteArray(data.data(), len));
        ASSERT_EQ(0, r.exitCode);
        EXPECT_EQ(r.out.left(32).toStdString(), MD5(data).hexdigest()) << len;

        // Split feeding gives the same digest.
        MD5 split;
        // Pieces of 37 bytes do not line up with blocks: 65 bytes arrive as 37 and 28, the second
        // crossing the boundary.
        for (int i = 0; i < len; i += 37)
            split.update(data.data() + i, unsigned(std::min(37, len - i)));
        EXPECT_EQ(MD5(data).hexdigest(), split.finalize().hexdigest());
    }
}

TEST(MD5, UnfinalizedIsEmptyAndFinalizeIsIdempotent)
{
    MD5 m;
    m.update("abc", 3);
    EXPECT_EQ("", m.hexdigest());
    m.finalize();
    std::string first = m.hexdigest();
    // Padding the state a second time would change the digest.
    m.finalize();
    EXPECT_EQ(first, m.md5());
    std::ostringstream os;
    os << m;
    EXPECT_EQ(first, os.str());
}
