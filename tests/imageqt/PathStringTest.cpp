// Paths through QStrings and back, and as the file URLs the desktop opens.
#include "imageview/qt/PathString.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

TEST(PathString, EveryPathComesBackAsItsBytes)
{
    for (const std::string& path : {std::string("/a/plain.dcm"), std::string("/a/M\xC3\xBCller.dcm"),
                                    std::string("/a/M\xFCller.dcm"), std::string("/a/\x80\xFF/x y.dcm")})
        EXPECT_EQ(QStringToPath(PathToQString(path)), path) << path;
    // A UTF-8 name is the text Qt makes of it; what a user types comes back as UTF-8.
    EXPECT_EQ(PathToQString("/a/M\xC3\xBCller.dcm"), QString::fromUtf8("/a/M\xC3\xBCller.dcm"));
    EXPECT_EQ(QStringToPath(QString::fromUtf8("/\xE2\x82\xAC")), "/\xE2\x82\xAC");
}

TEST(PathString, FileUrlsKeepTheBytesOfTheName)
{
    EXPECT_EQ(FileUrl("/a/x y.avi"), QUrl::fromLocalFile("/a/x y.avi"));
    EXPECT_EQ(FileUrl("/a/M\xC3\xBCller.avi"), QUrl::fromLocalFile(QString::fromUtf8("/a/M\xC3\xBCller.avi")));
    EXPECT_EQ(FileUrl("/a/M\xFCller #1.avi").toEncoded(), QByteArray("file:///a/M%FCller%20%231.avi"));
}

TEST(PathString, AFileOpensByItsBytes)
{
    kxtest::TempDir dir;
    const std::string path = dir.file("M\xFCller.txt");
    QFile out;
    std::string error;
    ASSERT_TRUE(OpenPathIn(out, path, QIODevice::WriteOnly, error)) << error;
    out.write("bytes");
    out.close();
    EXPECT_EQ(kxtest::readFile(path), "bytes");
    QFile in;
    ASSERT_TRUE(OpenPathIn(in, path, QIODevice::ReadOnly, error)) << error;
    EXPECT_EQ(in.readAll(), QByteArray("bytes"));
    QFile missing;
    EXPECT_FALSE(OpenPathIn(missing, dir.file("none/x"), QIODevice::ReadOnly, error));
    EXPECT_FALSE(error.empty());
}
