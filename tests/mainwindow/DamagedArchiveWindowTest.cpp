// The main window over a damaged archive tells it in the program's own words, with SQLite's cause beneath and no
// statement; over an empty (0-byte) archive file it starts on an archive made afresh.
#include "archive/core/uLocalDB.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"
#include "platform/UiText.h"
#include "tests/mainwindow/MainWindowTestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <filesystem>

namespace fs = std::filesystem;

TEST(DamagedArchiveWindow, ACutArchiveIsToldInTheProgramsWordsWithSqlitesCauseBeneath)
{
    for (bool header : {true, false}) {
        MainProgram program;
        ConfFile->SetLoadDataDictionary(true); // the dictionary window reads the archive at start
        const std::string path = AppFolder + "KX_Viewer.s3db";
        fs::resize_file(path, header ? 50 : fs::file_size(path) / 2);
        SCOPED_TRACE(header ? "cut in its header" : "cut half way");
        auto form = program.start();
        ASSERT_FALSE(program.messages.messages.empty());
        for (const kxtest::RecordedMessage& m : program.messages.messages) {
            const QStringList told = QString::fromStdString(m.text).split('\n');
            ASSERT_EQ(told.size(), 2) << m.text;
            EXPECT_TRUE(kxtest::EndsWithDatabaseFailureText(told[0].toStdString(), path)) << m.text;
            for (const char* sql : {"SELECT", "FROM ", "tbl_"})
                EXPECT_EQ(m.text.find(sql), std::string::npos) << m.text;
        }
    }
}

TEST(DamagedArchiveWindow, AnEmptyArchiveFileIsMadeAfreshAndTheUserIsTold)
{
    MainProgram program;
    ConfFile->SetLoadDataDictionary(true);
    const std::string path = AppFolder + "KX_Viewer.s3db";
    fs::resize_file(path, 0);
    auto form = program.start();
    EXPECT_FALSE(form->LoginLeft());
    ASSERT_NE(form->LocalDB(), nullptr);
    EXPECT_EQ(form->LocalDB()->GetImageCount(), 0);
    ASSERT_EQ(program.messages.messages.size(), 1u) << testing::PrintToString(program.messages.texts());
    EXPECT_EQ(program.messages.messages[0].kind, MessageKind::Information);
    EXPECT_EQ(program.messages.messages[0].text, FillTextArgs(ConfFile->LangText(9828), {path}));
}
