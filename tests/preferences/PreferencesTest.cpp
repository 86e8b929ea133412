// The preferences dialog over a scratch program folder: what it shows, what Apply writes to conf.ini and
// tbl_system, the password change, and the rules between its controls.
#include "frame/core/PreferenceControls.h"
#include "frame/core/SqliteDb.h"
#include "frame/core/SystemValues.h"
#include "frame/core/TemporaryFolder.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/qt/FileDialogs.h"
#include "frame/ui/MAIN.h"
#include "frame/ui/uPreference.h"
#include "imageview/qt/QtMessageSink.h"
#include "platform/NetworkAdapters.h"
#include "platform/UiText.h"
#include "tests/common/GuiTestSupport.h"
#include "tests/common/ProgramSupport.h"
#include "tests/mainwindow/MainWindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <filesystem>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using kxtest::readFile;
using kxtest::writeFile;

namespace {

// Looks up a control of the settings table by name and fails the current test, naming the control,
// when the table has no entry for it; Dialog::shown reads every control through it.
const preferences::Control& bound(const char* name)
{
    const preferences::Control* c = preferences::FindControl(name);
    EXPECT_NE(c, nullptr) << name;
    return *c;
}

// A control outside the settings table, set and read the same way.
preferences::Control other(const char* name)
{
    // Builds a keyless text control on the General page, so Dialog::set can still address a box
    // for which preferences::FindControl returns null.
    return {name, preferences::Kind::Text, nullptr, preferences::Page::General};
}

// The value of `key` in `section` of a conf.ini text; "(none)" when absent.
std::string iniValue(const std::string& text, std::string_view section, std::string_view keyName)
{
    // Only lines after a header naming `section` count, and the first match wins; matching "key="
    // at a line start keeps "Lang" from matching a "LangX=" line. Example: "[INI]\nLang=Lang01\n"
    // with section "INI" and key "Lang" gives "Lang01".
    const std::string key(keyName);
    std::istringstream lines(text);
    std::string current;
    for (std::string line; std::getline(lines, line);) {
        // A trailing carriage return is dropped, so a file with CRLF endings yields the same
        // headers and values.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A line needs at least two characters to count as a header. Each header replaces the
        // current section, so a key under a later section is not found.
        if (line.size() > 1 && line.front() == '[' && line.back() == ']')
            current = line.substr(1, line.size() - 2);
        else if (current == section && line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    }
    // The sentinel tells an absent key apart from a present key with an empty value, which the
    // empty maximum size case depends on.
    return "(none)";
}

// Every section and key of a conf.ini text, in order.
std::vector<std::string> iniShape(const std::string& text)
{
    std::vector<std::string> shape;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Blank lines and ';' comments are not part of the shape, so only headers and key names
        // are compared.
        if (line.empty() || line[0] == ';')
            continue;
        // A header is kept whole and any other line is cut at its first '=', so "peer=x=y" gives
        // "peer"; a line without '=' stays whole because substr with npos runs to the end.
        const size_t eq = line.find('=');
        shape.push_back(line.front() == '[' ? line : line.substr(0, eq));
    }
    return shape;
}

// Members are built in declaration order, so the scratch program exists before the dialog reads
// it. They are destroyed in reverse, so the dialog goes before the program.
struct Dialog {
    explicit Dialog(const std::string& confText = {}) : program(confText)
    {
        // The sink is set before the dialog is built, so messages raised while the stored values
        // load, such as an out-of-range timeout, are recorded too.
        ConfFile->SetMessageSink(&messages);
        dialog = std::make_unique<TPreference>(messages);
        dialog->show();
        // Processing events after show lets widget states and focus settle before a test reads
        // them.
        QCoreApplication::processEvents();
    }
    // Detaches the sink, which is destroyed with this object, so ConfFile is not left pointing at
    // it.
    ~Dialog() { ConfFile->SetMessageSink(nullptr); }
    // Reads the file anew on each call, so every check sees what the last Apply wrote.
    std::string conf() const { return readFile(AppFolder + "conf.ini"); }
    std::string shown(const char* name) const { return dialog->ControlText(bound(name)).toStdString(); }
    void set(const char* name, const QString& value)
    {
        const preferences::Control* c = preferences::FindControl(name);
        // A name outside the settings table is set through a keyless text control, and the dialog
        // must report success either way.
        EXPECT_TRUE(dialog->SetControlText(c ? *c : other(name), value)) << name << "=" << value.toStdString();
    }
    template <class W>
    W* widget(const char* name) const
    {
        // qobject_cast yields null both for a missing name and for a widget of another type, and
        // either case fails the test.
        auto* w = qobject_cast<W*>(dialog->Control(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Clicks the button, so the result of btnApplyClick is not seen; tests that need that result
    // call it directly.
    void apply() { widget<QPushButton>("btnApply")->click(); }

    kxtest::ScratchProgram program;
    kxtest::RecordingMessageSink messages;
    std::unique_ptr<TPreference> dialog;
};

// Replaces `key=...` of a conf.ini text (the first such line).
std::string withValue(std::string text, const std::string& key, const std::string& value)
{
    // Searching for "\nkey=" matches only whole keys at a line start, so the key cannot be on the
    // text's first line. Example: "...\nLang=Lang01\n..." with "Lang99" becomes
    // "...\nLang=Lang99\n...".
    const size_t at = text.find("\n" + key + "=");
    EXPECT_NE(at, std::string::npos) << key;
    // Starting at at+1 skips the newline before the key. When no newline follows, end is npos and
    // the replacement runs to the end of the text.
    const size_t end = text.find('\n', at + 1);
    return text.replace(at + 1, end - at - 1, key + "=" + value);
}

std::string shippedConf()
{
    // A throwaway folder supplies the conf.ini the program ships, which tests edit with withValue
    // before handing it to Dialog.
    kxtest::ScratchProgramFolder pf;
    return readFile(pf.folder() + "conf.ini");
}

TEST(Preferences, ShowsTheStoredSettingsAndWritesThemBackUnchanged)
{
    Dialog d;
    EXPECT_EQ(d.shown("txtImagesForPage"), "6");
    // The capacity box shows a language text rather than the stored number.
    EXPECT_EQ(d.shown("txt_localdb_threshold"), ConfFile->LangText(1032));
    // The check box shows "1" only for a stored "1", and "0" for anything else, including an
    // absent key.
    EXPECT_EQ(d.shown("chk_storescu_propose_rle"), iniValue(d.conf(), "Storescu", "propose-rle") == "1" ? "1" : "0");
    EXPECT_EQ(d.widget<QLineEdit>("txt_localdb_backup_label")->text().toStdString(), "Backup");
    EXPECT_FALSE(d.widget<QLineEdit>("txt_localdb_backup_label")->isReadOnly());
    EXPECT_TRUE(d.widget<QLineEdit>("txt_localdb_current_dim")->isReadOnly());
    const std::string before = d.conf();
    d.apply();
    EXPECT_TRUE(d.messages.messages.empty());
    // A key the file lacked comes in with its default; the others keep their values.
    for (const auto& c : preferences::Controls()) {
        const std::string was = iniValue(before, c.key->section, c.key->name);
        EXPECT_EQ(iniValue(d.conf(), c.key->section, c.key->name), was == "(none)" ? std::string(c.key->fallback) : was)
            << c.name;
    }
    // A second Apply with nothing changed must leave the file byte for byte as the first one wrote
    // it.
    const std::string once = d.conf();
    d.apply();
    EXPECT_EQ(d.conf(), once);
    // The backup label is the user's to change.
    d.widget<QLineEdit>("txt_localdb_backup_label")->setText("Esami 2026");
    d.apply();
    EXPECT_EQ(iniValue(d.conf(), "LocalDB", "localdb-backup-label"), "Esami 2026");
}

// One control, the text typed into it, and the section, key and text Apply must store, which can
// differ from what was typed.
struct ApplyCase {
    const char* control;
    QString value;
    const char* section;
    const char* key;
    std::string stored;
};

TEST(Preferences, ApplyWritesEachKindOfControl)
{
    Dialog d;
    // Several entries store something other than what was shown: the ISO level's language text
    // becomes "2", "24 Bit" becomes "3", and the media-support text becomes another language text.
    // The publisher keeps '=', brackets and quotes verbatim.
    const std::vector<ApplyCase> cases = {
        {"txtImagesForPage", "2", "INI", "ImagesForPage", "2"},
        {"chk_storescu_propose_rle", "1", "Storescu", "propose-rle", "1"},
        {"txt_storescu_hostname", "pacs.example", "Storescu", "peer", "pacs.example"},
        {"txt_movescu_port_incoming", "11113", "Movescu", "port", "11113"},
        {"txt_storescp_deflate_compression_level", "9", "Storescp", "prefer-deflated-compression-level", "9"},
        {"txt_localdb_backup_isolevel", QString::fromStdString(ConfFile->LangText(5030)), "LocalDB", "localdb-backup-isolevel", "2"},
        {"cbPixelFormat", "24 Bit", "VIDEO", "pixel-format", "3"},
        {"cbCompQuality", "Low", "VIDEO", "comp-quality", "Low"},
        {"cmbFlashVersion", "7", "VIDEO", "flash-version", "7"},
        {"txt_storescp_make_iso_media_support", QString::fromStdString(ConfFile->LangText(1033)), "Storescp",
         "make-iso-on-association-threshold", ConfFile->LangText(1035)},
        {"sldJpegQuality", "55", "INI", "jpeg-quality", "55"},
        {"txtFrameWidth", "320", "VIDEO", "frame-width", "320"},
        {"txt_localdb_backup_iso_publisher", "A = [B] \"C\"", "LocalDB", "localdb-backup-publisher", "A = [B] \"C\""},
    };
    // Every value is set first and then written by a single Apply, so one write must carry every
    // kind of control.
    for (const ApplyCase& c : cases)
        d.set(c.control, c.value);
    d.apply();
    EXPECT_TRUE(d.messages.texts().empty());
    for (const ApplyCase& c : cases)
        EXPECT_EQ(iniValue(d.conf(), c.section, c.key), c.stored) << c.control;
    // The slider shows its value in its group's caption.
    EXPECT_EQ(d.widget<QGroupBox>("grpJpegQuality")->title().toStdString(), ConfFile->LangText(1071) + " 55");
}

TEST(Preferences, ValuesThatLookLikeTheFilesOwnSyntaxLeaveItsSectionsAndKeysAsTheyWere)
{
    Dialog d;
    d.apply(); // the keys the shipped file lacks come in
    const std::string before = d.conf();
    // Each value imitates a key, a header or quoting, or uses a line break to try to add a Lang
    // line or open another section.
    const QString values[] = {"x=y", "[INI]", "\"quoted\"", "first\nLang=Lang02", "a\r\n[Storescu]\r\naet=EVIL"};
    for (const QString& v : values) {
        d.set("txt_storescu_aet", v);
        d.set("txtFileLog", v);
        d.apply();
        // After every value the section and key list must match the baseline and Lang must stay
        // Lang01, so no value can add a line or change another key.
        EXPECT_EQ(iniShape(d.conf()), iniShape(before)) << v.toStdString();
        EXPECT_EQ(iniValue(d.conf(), "INI", "Lang"), "Lang01");
    }
    EXPECT_EQ(iniValue(d.conf(), "Storescu", "aet"), "\"quoted\""); // the last one-line value stays
}

TEST(Preferences, AStoredCapacityOutsideTheListLeavesTheListEmptyAndTheValueKept)
{
    Dialog d(withValue(shippedConf(), "localdb-threshold", "1234"));
    // An index of -1 means the combo shows no entry for a stored capacity it does not list.
    EXPECT_EQ(d.widget<QComboBox>("txt_localdb_threshold")->currentIndex(), -1);
    d.apply();
    // Apply keeps the stored number instead of writing the empty selection.
    EXPECT_EQ(iniValue(d.conf(), "LocalDB", "localdb-threshold"), "1234");
}

TEST(Preferences, TheTimeoutBoxSwitchesTheMinutes)
{
    Dialog d;
    auto* box = d.widget<QCheckBox>("chkTimeout");
    auto* minutes = d.widget<QSpinBox>("txtTimeout");
    // With the shipped file the box starts unchecked, and the minutes are disabled at zero.
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(minutes->isEnabled());
    EXPECT_EQ(minutes->value(), 0);
    box->click();
    EXPECT_TRUE(minutes->isEnabled());
    minutes->setValue(15);
    d.apply();
    EXPECT_EQ(iniValue(d.conf(), "INI", "Timeout"), "15");
    // Unchecking the box writes 0 even though the spin box still holds 15.
    box->click();
    d.apply();
    EXPECT_EQ(iniValue(d.conf(), "INI", "Timeout"), "0");
}

TEST(Preferences, BoxesThatRuleOtherControls)
{
    Dialog d;
    // The CD and ISO threshold boxes are linked one way each: checking the CD box checks the ISO
    // box, and unchecking the ISO box unchecks the CD box.
    auto* cd = d.widget<QCheckBox>("chk_localdb_threshold_active");
    auto* iso = d.widget<QCheckBox>("chk_localdb_threshold_active_iso");
    cd->click();
    EXPECT_TRUE(iso->isChecked());
    iso->click();
    EXPECT_FALSE(cd->isChecked());

    struct Rule {
        const char* box;
        const char* ruled;
        bool enablesWhenChecked;
    };
    // The last two rules run the other way: checking the box disables the field it rules.
    for (const Rule& r : {Rule{"cbLogFile", "txtFileLog", true}, Rule{"chkLogin", "txtUser", true},
             Rule{"chk_storescu_invent_instance", "txt_storescu_invent_study", true},
             Rule{"chk_storescp_prefer_deflated", "txt_storescp_deflate_compression_level", true},
             Rule{"chkFrameTime", "txtFrameTime", false}, Rule{"chkFlashFramerateDcm", "txtFlashFramerate", false}}) {
        // Setting "1" and then "0" tests both directions of each rule, whatever state the box
        // started in.
        for (const char* state : {"1", "0"}) {
            d.set(r.box, state);
            const bool checked = std::string(state) == "1";
            EXPECT_EQ(d.dialog->Control(r.ruled)->isEnabled(), checked == r.enablesWhenChecked) << r.box << state;
        }
    }
}

TEST(Preferences, TheTwoAssociationProfileBoxesAreSeparate)
{
    Dialog d;
    const std::string send = iniValue(d.conf(), "Storescu", "association-negotiation-profile");
    const std::string receive = iniValue(d.conf(), "Storescp", "association-negotiation-profile");
    // Each box is flipped from its stored value, so the test holds whichever way the shipped file
    // sets the two keys.
    d.set("chk_storescu_association_negotiation_profile", send == "1" ? "0" : "1");
    d.apply();
    EXPECT_NE(iniValue(d.conf(), "Storescu", "association-negotiation-profile"), send);
    EXPECT_EQ(iniValue(d.conf(), "Storescp", "association-negotiation-profile"), receive);
    d.set("chk_storescp_association_negotiation_profile", receive == "1" ? "0" : "1");
    d.apply();
    EXPECT_NE(iniValue(d.conf(), "Storescu", "association-negotiation-profile"), send);
    EXPECT_NE(iniValue(d.conf(), "Storescp", "association-negotiation-profile"), receive);
}

TEST(Preferences, ATemporaryFolderTheProgramKeepsWritesOnlyTheLanguage)
{
    for (const char* folder : {".", "./", "images", ""}) {
        // Lang is set to Lang99 so that the last comparison can restore Lang99 whatever the
        // language list writes, which leaves every other change visible.
        Dialog d(withValue(shippedConf(), "Lang", "Lang99"));
        const std::string before = d.conf();
        d.set("txtTemporaryFolder", folder);
        // The changed page count shows whether the other values were written; it must stay 6.
        d.set("txtImagesForPage", "1");
        d.apply();
        EXPECT_EQ(d.messages.texts(), std::vector<std::string>{ConfFile->LangText(1052)}) << folder;
        // Nothing but the language (Lang99 or the one the list chose) was written.
        EXPECT_EQ(iniValue(d.conf(), "INI", "ImagesForPage"), "6") << folder;
        EXPECT_EQ(iniValue(d.conf(), "INI", "TemporaryFolder"), iniValue(before, "INI", "TemporaryFolder"));
        EXPECT_EQ(withValue(d.conf(), "Lang", "Lang99"), before) << folder;
    }
}

// The start empties the temporary folder: a folder holding the user's files (a backup folder, say) is refused,
// naming it, and left whole; a new or empty one is made and marked as the program's at once.
TEST(Preferences, ANewTemporaryFolderMustBeNewOrEmpty)
{
    Dialog d;
    kxtest::TempDir dir;
    // The folder holds a file and a subfolder, as a folder of user data would.
    fs::create_directories(dir.file("backup/study"));
    writeFile(dir.file("backup/Backup_1.iso"), "a medium");
    const std::string before = d.conf();
    d.set("txtTemporaryFolder", QString::fromStdString(dir.file("backup")));
    d.set("txtImagesForPage", "1");
    // btnApplyClick returns false when Apply is refused.
    EXPECT_FALSE(d.dialog->btnApplyClick()) << "the dialog stays open for another folder";
    // The message is text 9201 filled with the folder's path, which carries a trailing slash.
    EXPECT_EQ(d.messages.texts(), std::vector<std::string>{FillTextArgs(ConfFile->LangText(9201), {dir.file("backup/")})});
    EXPECT_EQ(QApplication::focusWidget(), d.dialog->Control("txtTemporaryFolder"));
    EXPECT_EQ(d.conf(), before);
    EXPECT_EQ(kxtest::namesIn(dir.file("backup")), (std::vector<std::string>{"Backup_1.iso", "study"}));

    fs::create_directory(dir.file("empty"));
    // Both a folder that does not yet exist, nested two deep, and an existing empty folder are
    // accepted. After Apply, each holds only the program's mark file.
    for (const std::string& folder : {dir.file("new/temp"), dir.file("empty")}) {
        d.messages.messages.clear();
        d.set("txtTemporaryFolder", QString::fromStdString(folder));
        d.apply();
        EXPECT_TRUE(d.messages.messages.empty()) << folder;
        EXPECT_EQ(iniValue(d.conf(), "INI", "TemporaryFolder"), folder);
        EXPECT_EQ(kxtest::namesIn(folder), std::vector<std::string>{kTemporaryFolderMark}) << folder;
    }
    // The program's folder, once it holds the program's files, is still accepted.
    writeFile(dir.file("empty/IMG1.xml"), "<left/>");
    // With the folder unchanged but now holding a file besides the mark, Apply raises no message.
    d.apply();
    EXPECT_TRUE(d.messages.messages.empty());
}

TEST(Preferences, AMaximumSizeItsReadersWouldNotTakeIsNamedAndTheRestIsWritten)
{
    struct Case { const char* typed; const char* stored; bool accepted; };
    // A decimal value and an empty value are stored as typed. Text with letters, a negative number
    // and zero are refused, and the preset 900 stays.
    for (const Case& c : {Case{"700.5", "700.5", true}, Case{"", "", true}, Case{"12x", "900", false},
             Case{"-5", "900", false}, Case{"0", "900", false}}) {
        Dialog d(withValue(shippedConf(), "localdb-max-dim", "900"));
        d.set("txtImagesForPage", "4");
        d.set("txt_localdb_max_dim", c.typed); // leaving the box tells the user at once
        // A refused value raises one message as soon as the box is left, before any Apply.
        EXPECT_EQ(d.messages.messages.size(), c.accepted ? 0u : 1u) << c.typed;
        // The messages are cleared so that the single message counted later is the one Apply
        // raises.
        d.messages.messages.clear();
        EXPECT_EQ(d.dialog->btnApplyClick(), c.accepted) << c.typed;
        EXPECT_EQ(iniValue(d.conf(), "LocalDB", "localdb-max-dim"), c.stored) << c.typed;
        // Even when the size is refused, Apply still writes the other values, here the page count
        // of 4.
        EXPECT_EQ(iniValue(d.conf(), "INI", "ImagesForPage"), "4") << c.typed << ": the other values are written";
        if (c.accepted) {
            EXPECT_TRUE(d.messages.messages.empty()) << c.typed;
            continue;
        }
        ASSERT_EQ(d.messages.messages.size(), 1u) << c.typed;
        const std::string& told = d.messages.messages[0].text;
        // The message names the field by its trimmed label and quotes the typed value, for example
        // "\"12x\"".
        EXPECT_NE(told.find(std::string(TrimText(ConfFile->LangText(1023)))), std::string::npos) << told; // the field
        EXPECT_NE(told.find(std::string("\"") + c.typed + "\""), std::string::npos) << told;
        EXPECT_EQ(QApplication::focusWidget(), d.dialog->Control("txt_localdb_max_dim"));
    }
}

TEST(Preferences, AStoredTimeoutTheBoxCannotShowIsNamed)
{
    {
        // 500 minutes is more than the spin box can hold.
        Dialog d(withValue(shippedConf(), "Timeout", "500"));
        // The message is raised while the dialog is built, which is why Dialog sets the sink
        // before building it.
        ASSERT_EQ(d.messages.messages.size(), 1u);
        const std::string& told = d.messages.messages[0].text;
        EXPECT_NE(told.find(std::string(TrimText(ConfFile->LangText(1062)))), std::string::npos) << told;
        EXPECT_NE(told.find("500"), std::string::npos) << told;
        // The box shows 60 instead of the stored 500.
        EXPECT_EQ(d.widget<QSpinBox>("txtTimeout")->value(), 60);
    }
    // The first dialog's scope has ended, so its sink and widgets are gone before this dialog is
    // built.
    Dialog fine(withValue(shippedConf(), "Timeout", "15"));
    EXPECT_TRUE(fine.messages.messages.empty());
}

TEST(Preferences, TheLoginIsNotSwitchedOnBeforeAPasswordIsSet)
{
    Dialog d;
    d.set("chkLogin", "1");
    d.set("txtUser", "admin");
    d.set("txtImagesForPage", "2");
    // The scratch program stores no password, so switching on the login is refused.
    EXPECT_FALSE(d.dialog->btnApplyClick());
    ASSERT_EQ(d.messages.messages.size(), 1u);
    EXPECT_NE(ReadSystemValue(SystemColumn::fld01), "1") << "nobody could log in at the next start";
    // The other values are still written despite the refusal.
    EXPECT_EQ(iniValue(d.conf(), "INI", "ImagesForPage"), "2");
    EXPECT_EQ(QApplication::focusWidget(), d.dialog->Control("txtNewPwd"));

    d.messages.messages.clear();
    // The old password box stays empty because no password is stored; a non-ASCII password is
    // accepted.
    d.widget<QLineEdit>("txtNewPwd")->setText("Pässwörd");
    d.widget<QPushButton>("btnPwd")->click();
    // With a password now stored, the same Apply succeeds and switches on the login flag.
    EXPECT_TRUE(d.dialog->btnApplyClick());
    EXPECT_TRUE(d.messages.messages.empty());
    EXPECT_EQ(ReadSystemValue(SystemColumn::fld01), "1");
}

TEST(Preferences, AMaximumSizeAboveTheFreeSpaceIsReported)
{
    Dialog d;
    d.set("txt_localdb_max_dim", "2000000000");
    // The value is larger than the free space. The message appears as soon as the box is set,
    // captioned with the application name.
    ASSERT_EQ(d.messages.texts(), std::vector<std::string>{ConfFile->LangText(1037)});
    EXPECT_EQ(d.messages.messages[0].caption, QApplication::applicationName().toStdString());
    d.messages.messages.clear();
    d.set("txt_localdb_max_dim", "1");
    EXPECT_TRUE(d.messages.messages.empty());
    d.apply();
    EXPECT_EQ(iniValue(d.conf(), "LocalDB", "localdb-max-dim"), "1");
}

TEST(Preferences, LoginValuesAndThePasswordChange)
{
    Dialog d;
    WriteSystemValue(SystemColumn::fld03, "Password0"); // the login needs a password
    d.set("chkLogin", "1");
    d.set("txtUser", "admin");
    d.apply();
    EXPECT_EQ(ReadSystemValue(SystemColumn::fld01), "1");
    EXPECT_EQ(ReadSystemValue(SystemColumn::fld02), "admin");
    d.set("txtUser", "   ");
    d.apply();
    EXPECT_EQ(ReadSystemValue(SystemColumn::fld02), "admin"); // a blank name keeps the stored one

    auto* oldBox = d.widget<QLineEdit>("txtOldPwd");
    auto* newBox = d.widget<QLineEdit>("txtNewPwd");
    EXPECT_EQ(oldBox->echoMode(), QLineEdit::Password);
    EXPECT_EQ(newBox->echoMode(), QLineEdit::Password);
    struct Step {
        const char *oldText, *newText, *message;
    };
    const std::string t1059 = ConfFile->LangText(1059), t1060 = ConfFile->LangText(1060);
    // The steps run in order on one stored password. A blank new password gives 1060 and a wrong
    // old one gives 1059. The right one changes it to Password1 silently, and an empty new one
    // gives 1060 again, so Password1 stays.
    for (const Step& s : {Step{"", "  ", t1060.c_str()}, Step{"wrong", "Password1", t1059.c_str()},
             Step{"Password0", "Password1", ""}, Step{"Password1", "", t1060.c_str()}}) {
        d.messages.messages.clear();
        oldBox->setText(s.oldText);
        newBox->setText(s.newText);
        d.widget<QPushButton>("btnPwd")->click();
        EXPECT_EQ(d.messages.texts(), *s.message ? std::vector<std::string>{s.message} : std::vector<std::string>{})
            << s.oldText << "/" << s.newText;
    }
    // Read directly, the column holds a text different from the plain password, while
    // ReadSystemValue gives back Password1.
    SqliteDb db(AppFolder + "KX_Viewer.s3db");
    auto q = db.prepare("SELECT fld03 FROM tbl_system");
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.textAt(0), "8ffXYHWDe02g");
    EXPECT_EQ(ReadSystemValue(SystemColumn::fld03), "Password1");
}

TEST(Preferences, TheSessionLogAndTheNetworkPage)
{
    kxtest::ScratchProgram program;
    {
        SqliteDb db(AppFolder + "KX_Viewer.s3db");
        // One session is closed and one is still open, with a NULL close time.
        db.exec("INSERT INTO tbl_log (opentime, closetime) VALUES ('2026-01-02 08:00:00', '2026-01-02 09:00:00'), "
                "('2026-03-04 10:00:00', NULL)");
    }
    kxtest::RecordingMessageSink messages;
    // A bare dialog without Dialog's sink wiring; the rows are inserted before it is built, so it
    // reads them.
    TPreference dialog(messages);
    const auto rows = dialog.LogRows();
    ASSERT_EQ(rows.size(), 2u);
    // Rows come newest first, and a NULL close time is shown as an empty string.
    EXPECT_EQ(rows[0].first, "2026-03-04 10:00:00");
    EXPECT_EQ(rows[0].second, "");
    EXPECT_EQ(rows[1].second, "2026-01-02 09:00:00");
    auto* grid = qobject_cast<QTableWidget*>(dialog.Control("grdLog"));
    ASSERT_NE(grid, nullptr);
    // Column 0 is hidden, and the grid is read-only with whole-row selection.
    EXPECT_TRUE(grid->isColumnHidden(0));
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);

    const TIPInfo info;
    EXPECT_EQ(dialog.HostName().toStdString(), info.HostName());
    QStringList expected;
    for (int i = 0; i < info.AdapterCount(); ++i)
        for (int k = 0; k < info.Adapter(i)->AddressCount(); ++k)
            if (info.Adapter(i)->Address(k).IpAddress() != "0.0.0.0")
                expected << QString::fromStdString(info.Adapter(i)->Address(k).IpAddress());
    EXPECT_EQ(dialog.Addresses(), expected);
    EXPECT_FALSE(dialog.Addresses().contains("0.0.0.0"));
    EXPECT_FALSE(dialog.Addresses().contains("127.0.0.1"));
    EXPECT_TRUE(messages.messages.empty());
}

TEST(Preferences, FolderButtonsPutTheChosenFolderRelativeToTheProgramFolder)
{
    Dialog d;
    fs::create_directories(AppFolder + "images/sub");
    std::vector<FileDialogRequest> asked;
    // The hook records each folder request and answers it with images/sub inside the program
    // folder, so no real dialog opens.
    SetFileDialogAnswer([&](const FileDialogRequest& request) {
        asked.push_back(request);
        return QStringList{QString::fromStdString(AppFolder + "images/sub")};
    });
    d.widget<QToolButton>("btnImagesFolder")->click();
    d.widget<QToolButton>("btnImagesFolder")->click();
    d.widget<QToolButton>("btnBackupFolder")->click();
    // The hook captures `asked` by reference, so it is removed before any assertion can end the
    // test with the hook still installed.
    SetFileDialogAnswer({});
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].mode, FileDialogRequest::Mode::Folder);
    // The home folder at first, then the folder last chosen with that button; each button keeps its own.
    EXPECT_EQ(asked[0].startFolder, QDir::homePath());
    EXPECT_EQ(asked[1].startFolder.toStdString(), AppFolder + "images/sub");
    // The backup button keeps its own folder, so it starts at home even though the images button
    // already chose a folder.
    EXPECT_EQ(asked[2].startFolder, QDir::homePath());
    // The chosen absolute path is shown relative to the program folder, with a trailing slash.
    EXPECT_EQ(d.shown("txt_localdb_images_folder"), "images/sub/");
}

TEST(Preferences, OkAppliesAndClosesCloseOnlyCloses)
{
    Dialog d;
    d.set("txtImagesForPage", "4");
    // Close hides the dialog without writing, so the page count stays 6.
    d.widget<QPushButton>("btnClose")->click();
    EXPECT_FALSE(d.dialog->isVisible());
    EXPECT_EQ(iniValue(d.conf(), "INI", "ImagesForPage"), "6");
    // The dialog is shown again so that OK can be clicked on it.
    d.dialog->show();
    d.widget<QPushButton>("btnOK")->click();
    EXPECT_FALSE(d.dialog->isVisible());
    EXPECT_EQ(iniValue(d.conf(), "INI", "ImagesForPage"), "4");
}

TEST(Preferences, FilePreferencesOpensANewDialogThatIsNotModalEachTime)
{
    MainProgram program;
    auto form = program.start();
    form->Action("menuFilePreference")->trigger();
    form->Action("menuFilePreference")->trigger();
    // Two triggers give two dialogs, both children of the main form, rather than one dialog
    // reused.
    const auto dialogs = form->findChildren<TPreference*>();
    ASSERT_EQ(dialogs.size(), 2);
    for (TPreference* d : dialogs) {
        EXPECT_TRUE(d->isVisible());
        EXPECT_FALSE(d->isModal());
        EXPECT_TRUE(d->testAttribute(Qt::WA_DeleteOnClose));
    }
    EXPECT_EQ(dialogs[0]->windowTitle().toStdString(), "Preferenze");
    // The QPointer becomes null once the dialog is deleted. Closing it with WA_DeleteOnClose
    // schedules that deletion, so events are served until it happens.
    QPointer<TPreference> first = dialogs[0];
    first->close();
    EXPECT_TRUE(kxtest::serveUntil([&] { return first.isNull(); }));
}

TEST(PreferencesProbe, PrintsTheDialogAndAppliesWhatItIsGiven)
{
    kxtest::ScratchProgramFolder pf;
    const std::string probe = kxtest::binDir() + "/kx_prefs";
    // The probe is run on a fresh copy of the program folder and prints the dialog as name=value
    // lines.
    kxtest::CommandResult r = kxtest::run({probe, pf.folder()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\ntxtImagesForPage=6\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nchkLogin=0\n"), std::string::npos);
    // The hostname command ends its output with a newline, so the match also checks that the host
    // line ends there.
    EXPECT_NE(r.out.find("\nhost=" + kxtest::run({"hostname"}).out), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Password"), std::string::npos);

    // A wrong old password with --apply still exits with code 0. The probe prints the password
    // message and still writes the other values.
    r = kxtest::run({probe, pf.folder(), "--set", "chkLogin=1", "--set", "txtImagesForPage=4", "--password", "wrong",
                     "Password1", "--apply"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("message=La vecchia password non è corretta.\n"), std::string::npos) << r.out;
    EXPECT_NE(readFile(pf.folder() + "conf.ini").find("\nImagesForPage=4"), std::string::npos);
    // An unknown control name makes the probe exit with code 1.
    r = kxtest::run({probe, pf.folder(), "--set", "nosuchbox=1"});
    EXPECT_EQ(r.exitCode, 1);
}

} // namespace

TEST(Preferences, OneApplyRefusesAMaximumSizeThatIsNoNumberInOneMessage)
{
    // As a user does it: the size typed into its box, then a click on Apply, with real message boxes that take the
    // focus while they are shown.
    kxtest::ScratchProgram program;
    // Real message boxes are used here and are answered by AnsweredBoxes, so focus moves as it
    // would for a user.
    QtMessageSink boxes;
    kxtest::AnsweredBoxes answered;
    TPreference dialog(boxes);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(kxtest::serveUntil([&] { return dialog.isActiveWindow(); }, 5));
    auto* tree = dialog.findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    // Selecting the second page puts the size box on screen so it can take focus.
    tree->setCurrentItem(tree->topLevelItem(1)); // the archive page
    auto* box = static_cast<QLineEdit*>(dialog.Control("txt_localdb_max_dim"));
    box->setFocus();
    ASSERT_TRUE(kxtest::serveUntil([&] { return box->hasFocus(); }, 5));
    // selectAll makes the typed text replace the box's content.
    box->selectAll();
    QTest::keyClicks(box, "12x");
    QTest::mouseClick(dialog.Control("btnApply"), Qt::LeftButton);
    // The condition is never true, so events are served for the whole timeout, giving any further
    // box time to appear.
    kxtest::serveUntil([] { return false; }, 1); // whatever else would come up
    // Exactly one box is expected: the focus moving to the message box and the Apply click must
    // not each report the value.
    ASSERT_EQ(answered.texts.size(), 1u) << answered.texts.back();
    EXPECT_NE(answered.texts[0].find("\"12x\""), std::string::npos) << answered.texts[0];
    // Leaving the box for another of the dialog's fields still says it at once.
    answered.texts.clear();
    dialog.activateWindow();
    ASSERT_TRUE(kxtest::serveUntil([&] { return dialog.isActiveWindow(); }, 5));
    box->setFocus();
    ASSERT_TRUE(kxtest::serveUntil([&] { return box->hasFocus(); }, 5));
    QTest::keyClicks(box, "y"); // "12xy"
    // Moving focus to another field of the dialog reports the still invalid value once.
    dialog.Control("txt_localdb_backup_iso_publisher")->setFocus();
    kxtest::serveUntil([] { return false; }, 1);
    EXPECT_EQ(answered.texts.size(), 1u);
}
