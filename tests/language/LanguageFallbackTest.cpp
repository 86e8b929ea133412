// The texts of the language file: conf.ini's own, else the ones the program ships; the code below the windows
// speaks the same language; Qt's own dialogs follow it.
#include "frame/core/ShippedTexts.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/QtTranslations.h"
#include "platform/IniFile.h"
#include "platform/UiText.h"
#include "tests/common/ProgramSupport.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>

#include <random>

using kxtest::readFile;
using kxtest::writeFile;

// Random bytes in place of conf.ini must still give every listed id exactly the text the program
// ships for Lang01.
TEST(LanguageFallback, ADamagedConfIniStillGivesEveryMessageItsText)
{
    kxtest::ScratchProgram program;
    // The intact scratch file must yield this text before it is overwritten.
    const std::string shipped = ConfFile->LangText(1605);
    ASSERT_FALSE(shipped.empty());
    // A fixed seed gives the same 4096 bytes on every run, so a failure repeats.
    std::mt19937 random(39);
    std::string junk(4096, '\0');
    for (char& c : junk)
        c = static_cast<char>(random() & 0xff);
    writeFile(program.pf.file("conf.ini"), junk);
    // A separate TConfFile over the same folder reads the damaged file, while the global ConfFile
    // is not reloaded.
    TConfFile damaged(program.pf.folder());
    damaged.LoadLanguage();
    for (int id : {1605, 1606, 6015, 6005, 1060, 1061, 9100})
        EXPECT_EQ(damaged.LangText(id), ShippedTexts("Lang01").at(std::to_string(id))) << id;
}

TEST(LanguageFallback, AnIdTheSectionLacksOrHoldsEmptyComesFromTheShippedTexts)
{
    kxtest::ScratchProgram program;
    const std::string conf = program.pf.file("conf.ini");
    std::string text = readFile(conf);
    // 1605 goes, 1606 is left empty, 1060 is the user's own.
    for (auto [from, to] : {std::pair<std::string, std::string>{"\n1605=", "\n;1605="}, {"\n1606=", "\n1606=\n;"},
             {"\n1060=", "\n1060=Mio testo\n;"}}) {
        // The leading newline ties each match to a key at the start of a line. The inserted ';'
        // comments out either the whole old entry (1605) or the old value, which is pushed onto
        // its own line (1606, 1060).
        size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    writeFile(conf, text);
    ConfFile->LoadLanguage();
    EXPECT_EQ(ConfFile->LangText(1605), ShippedTexts("Lang01").at("1605"));
    EXPECT_EQ(ConfFile->LangText(1606), ShippedTexts("Lang01").at("1606"));
    EXPECT_EQ(ConfFile->LangText(1060), "Mio testo");
    // An id in neither the file nor the shipped texts gives an empty string.
    EXPECT_EQ(ConfFile->LangText(999999), "");
}

TEST(LanguageFallback, ALanguageTheProgramDoesNotShipFallsBackOnTheDefaultOne)
{
    kxtest::ScratchProgram program;
    ConfFile->SetLang("Lang07");
    // Lang07 holds only 1605, so 1606 must come from the shipped Lang01.
    IniFile(program.pf.file("conf.ini")).write("Lang07", "1605", "Done");
    ConfFile->LoadLanguage();
    EXPECT_EQ(ConfFile->LangText(1605), "Done");
    EXPECT_EQ(ConfFile->LangText(1606), ShippedTexts("Lang01").at("1606"));
}

TEST(LanguageFallback, TheCodeBelowTheWindowsSpeaksTheLanguageWhileTheSettingsExist)
{
    // With no scratch program, no settings exist and the English given in the call is returned.
    EXPECT_EQ(UiText(1605, "Done"), "Done");
    {
        kxtest::ScratchProgram program;
        EXPECT_EQ(UiText(1605, "Done"), ConfFile->LangText(1605));
        EXPECT_EQ(UiText(999999, "Fixed"), "Fixed");
    }
    EXPECT_EQ(UiText(1605, "Done"), "Done");
    // Each placeholder is filled once: %2 becomes b%1 and %1 becomes a. The inserted %1 is not
    // expanded again, and a % with no number after it stays as it is.
    EXPECT_EQ(FillTextArgs("%2 of %1, 100%", {"a", "b%1"}), "b%1 of a, 100%");
}

TEST(LanguageFallback, QtsOwnButtonsSpeakTheLanguage)
{
    kxtest::ScratchProgram program;
    // The captions checked are Italian, so the scratch program's language has to reach Qt's
    // translations.
    ASSERT_TRUE(InstallQtTranslations(*QApplication::instance()));
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), "Annulla");
    EXPECT_EQ(box.button(QDialogButtonBox::Save)->text(), "Salva");
}
