// The stored form of the login values, the login values in tbl_system and the session log in tbl_log.
// The stored forms below were computed outside the project.
#include "frame/core/LoginCipher.h"
#include "frame/core/SqliteDb.h"
#include "frame/core/SystemValues.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "platform/TextEncoding.h"
#include "tests/common/ProgramSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

namespace {

// The pass phrase that the shipped conf.ini holds; the expected stored forms below assume it.
const char* const kShippedPhrase = "wqpk7351vbmr6xhuyzeloc8tgrkav";

// Writes each byte as two lowercase hex digits, high nibble first, so 8 bytes give 16 characters
// and 0x0a gives "0a".
std::string hex(const std::array<uint8_t, 8>& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes)
        s += {digits[b >> 4], digits[b & 15]};
    return s;
}

// The text of a column of the one tbl_system row, as stored.
std::string storedValue(const std::string& column)
{
    SqliteDb db(AppFolder + "KX_Viewer.s3db");
    auto q = db.prepare("SELECT " + column + " FROM tbl_system");
    // Reads the first row only; a table with no row gives the marker "(no row)", so an empty
    // stored value and a missing row can be told apart.
    return q.step() ? q.textAt(0) : "(no row)";
}

// "yyyy-mm-dd hh:nn:ss"
bool isSessionTime(const std::string& t)
{
    const std::string shape = "dddd-dd-dd dd:dd:dd";
    if (t.size() != shape.size())
        return false;
    for (size_t i = 0; i < t.size(); ++i)
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(t[i])) : t[i] != shape[i])
            return false;
    return true;
}

struct LogRows {
    int64_t count = 0, lowest = 0;
};
LogRows logRows()
{
    SqliteDb db(AppFolder + "KX_Viewer.s3db");
    auto q = db.prepare("SELECT COUNT(*), MIN(id) FROM tbl_log");
    q.step();
    // The aggregate query returns one row even for an empty table, so step is not checked here.
    return {q.int64At(0), q.int64At(1)};
}

} // namespace

TEST(LoginCipher, StoredFormsMatchValuesComputedElsewhere)
{
    struct Case { const char* phrase; const char* plain; const char* stored; };
    // Each case is checked both ways: Encrypt must give the stored form, and Decrypt must give the
    // plain text back; an empty value stores as empty, and each phrase gives its own forms.
    for (const Case& c : std::initializer_list<Case>{
             {kShippedPhrase, "admin", "wDQIX2M="},
             {kShippedPhrase, "1", "kA=="},
             {kShippedPhrase, "0", "kQ=="},
             {kShippedPhrase, "Password1", "8ffXYHWDe02g"},
             {kShippedPhrase, "M\xC3\xA1rio", "7JLFCi0s"},
             {kShippedPhrase, "", ""},
             {"otherphrase2024", "admin", "b5yYpXE="},
             {"otherphrase2024", "1", "Pw=="}}) {
        LoginCipher cipher(c.phrase);
        EXPECT_EQ(cipher.Encrypt(c.plain), c.stored) << c.phrase << " " << c.plain;
        EXPECT_EQ(cipher.Decrypt(c.stored), c.plain) << c.phrase << " " << c.stored;
    }
    // The 8-byte initial vector derived from the shipped phrase is pinned as 16 hex digits.
    EXPECT_EQ(hex(LoginCipher(kShippedPhrase).InitialVector()), "91c17289c92c7793");
    // A long value has no line breaks in its stored form.
    std::string longValue(200, 'x');
    std::string stored = LoginCipher(kShippedPhrase).Encrypt(longValue);
    EXPECT_EQ(stored.find('\n'), std::string::npos);
    EXPECT_EQ(LoginCipher(kShippedPhrase).Decrypt(stored), longValue);
}

TEST(LoginCipher, AWindows1252ValueOfAnOlderDatabaseReadsAsUtf8)
{
    // This stored form differs from the one for the same name in the table above, yet it must
    // decrypt to the same UTF-8 text.
    EXPECT_EQ(LoginCipher(kShippedPhrase).Decrypt("7LA/Ct8="), "M\xC3\xA1rio");
}

TEST(LoginCipher, BrokenBase64GivesAnUnusableTextAndNothingElse)
{
    LoginCipher cipher(kShippedPhrase);
    // The inputs are lone padding, cut-short groups, two valid forms run together, bytes outside
    // Base64 and outside UTF-8, a NUL kept by the explicit length 9, and long runs of padding or
    // of a character outside Base64.
    for (const std::string& broken : std::initializer_list<std::string>{"=", "====", "wDQ", "w", "!!!!", "wDQIX2M=wDQIX2M=", "kA==kA==", "\xff\xfe\x80",
                               std::string("wD\0QIX2M=", 9), "=====================================",
                               "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@"}) {
        std::string plain = cipher.Decrypt(broken);
        // Decrypt must return rather than throw, since an exception fails the test, and any text
        // it returns must be valid UTF-8.
        EXPECT_TRUE(IsUtf8(plain)) << broken;
    }
}

TEST(SystemValues, ValuesAreStoredInTheirStoredFormInEveryRow)
{
    kxtest::ScratchProgram program;
    {
        SqliteDb db(AppFolder + "KX_Viewer.s3db");
        // A second tbl_system row is added so the writes below can be shown to reach every row,
        // not only the first.
        db.exec("INSERT INTO tbl_system (id, fld01, fld02, fld03) VALUES (2, 'x', 'y', 'z')");
    }
    EXPECT_EQ(ReadSystemValue(SystemColumn::fld01), "") << "shipped: login off";
    EXPECT_FALSE(LoginSwitchedOn());
    WriteSystemValue(SystemColumn::fld01, "1");
    WriteSystemValue(SystemColumn::fld02, "admin");
    WriteSystemValue(SystemColumn::fld03, "Password1");
    // The database holds the encrypted form, not the plain value written above.
    EXPECT_EQ(storedValue("fld01"), "kA==");
    EXPECT_EQ(storedValue("fld02"), "wDQIX2M=");
    EXPECT_EQ(storedValue("fld03"), "8ffXYHWDe02g");
    SqliteDb db(AppFolder + "KX_Viewer.s3db");
    auto q = db.prepare("SELECT COUNT(*) FROM tbl_system WHERE fld01 = 'kA==' AND fld02 = 'wDQIX2M='");
    q.step();
    EXPECT_EQ(q.intAt(0), 2) << "every row";
    EXPECT_TRUE(LoginSwitchedOn());
    EXPECT_EQ(ReadSystemValue(SystemColumn::fld02), "admin");
    EXPECT_EQ(ReadSystemValue(SystemColumn::fld03), "Password1");

    // A value that is no SQL: a quote goes in as a value.
    WriteSystemValue(SystemColumn::fld02, "o'brien\"; DROP TABLE tbl_log; --");
    // Reading back the exact text shows the quotes were stored as data and the statement text was
    // not run.
    EXPECT_EQ(ReadSystemValue(SystemColumn::fld02), "o'brien\"; DROP TABLE tbl_log; --");

    // Under another pass phrase the stored values read as something else: the login is off.
    ConfFile->SetLoginPassPhrase("otherphrase2024");
    EXPECT_FALSE(LoginSwitchedOn());
    WriteSystemValue(SystemColumn::fld01, "1");
    EXPECT_EQ(storedValue("fld01"), "Pw==");
    EXPECT_TRUE(LoginSwitchedOn());
}

TEST(SystemValues, TheLoginComparesTheTrimmedUserAndThePasswordAsTyped)
{
    kxtest::ScratchProgram program;
    WriteSystemValue(SystemColumn::fld02, "admin");
    WriteSystemValue(SystemColumn::fld03, "Password1");
    struct Case { const char* user; const char* password; LoginCheck want; };
    // The user is trimmed of surrounding spaces and tabs but compared case by case, with inner
    // spaces counting; the password must match exactly, and a blank or all-space password gives
    // EmptyPassword even when the user is empty.
    for (const Case& c : std::initializer_list<Case>{
             {"admin", "Password1", LoginCheck::Admitted},
             {"  admin\t", "Password1", LoginCheck::Admitted},
             {"admin", "Password1 ", LoginCheck::Mismatch},
             {"admin", " Password1", LoginCheck::Mismatch},
             {"Admin", "Password1", LoginCheck::Mismatch},
             {"admin", "password1", LoginCheck::Mismatch},
             {"ad min", "Password1", LoginCheck::Mismatch},
             {"admin", "", LoginCheck::EmptyPassword},
             {"admin", "   ", LoginCheck::EmptyPassword},
             {"", "", LoginCheck::EmptyPassword}})
        EXPECT_EQ(CheckLogin(c.user, c.password), c.want) << "'" << c.user << "' '" << c.password << "'";

    // With nothing stored nobody is admitted: a password is always needed.
    WriteSystemValue(SystemColumn::fld02, "");
    WriteSystemValue(SystemColumn::fld03, "");
    // An empty stored password with a typed one gives Mismatch, not an admission.
    EXPECT_EQ(CheckLogin("", "x"), LoginCheck::Mismatch);
}

TEST(SystemValues, AMissingDatabaseOrPassPhraseIsAnError)
{
    kxtest::ScratchProgram program;
    ConfFile->SetLoginPassPhrase("");
    EXPECT_THROW(WriteSystemValue(SystemColumn::fld01, "1"), std::runtime_error);
    {
        SqliteDb db(AppFolder + "KX_Viewer.s3db");
        // The stored form is written directly so the read below has a value to decrypt; it still
        // throws runtime_error while the phrase is empty.
        db.exec("UPDATE tbl_system SET fld01 = 'kA=='");
    }
    EXPECT_THROW(ReadSystemValue(SystemColumn::fld01), std::runtime_error);
    std::filesystem::remove(AppFolder + "KX_Viewer.s3db");
    // Once the database file is gone, reading, checking a login and logging a session each throw
    // SqliteError instead.
    EXPECT_THROW(ReadSystemValue(SystemColumn::fld01), SqliteError);
    EXPECT_THROW(CheckLogin("admin", "x"), SqliteError);
    EXPECT_THROW(LogSession(false), SqliteError);
}

TEST(SessionLog, ASessionOpensAndClosesItsOwnRow)
{
    kxtest::ScratchProgram program;
    // A SessionLogId of 0 means no session is open; LogSession(false) sets it to the new row's id.
    SessionLogId = 0;
    LogSession(false);
    ASSERT_GT(SessionLogId, 0);
    const int32_t first = SessionLogId;
    auto rows = ReadSessionLog();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, first);
    EXPECT_TRUE(isSessionTime(rows[0].opentime)) << rows[0].opentime;
    EXPECT_EQ(rows[0].closetime, "");

    LogSession(false); // a second session: the first stays open
    EXPECT_GT(SessionLogId, first);
    LogSession(true);
    rows = ReadSessionLog();
    ASSERT_EQ(rows.size(), 2u);
    // ReadSessionLog lists the newest login first, so rows[0] is the second session, now closed,
    // and rows[1] the first, still open.
    EXPECT_EQ(rows[0].id, SessionLogId) << "the latest login first";
    EXPECT_TRUE(isSessionTime(rows[0].closetime)) << rows[0].closetime;
    EXPECT_EQ(rows[1].closetime, "");

    // Closing with no session opened changes no row.
    SessionLogId = 0;
    LogSession(true);
    EXPECT_EQ(ReadSessionLog()[1].closetime, "");
}

TEST(SessionLog, ClosingKeepsAThousandRowsDroppingTheLowestId)
{
    kxtest::ScratchProgram program;
    {
        SqliteDb db(AppFolder + "KX_Viewer.s3db");
        // The 1001 inserts run in one transaction; reset lets the one prepared statement be bound
        // and run again for each row.
        SqliteTransaction t(db);
        auto insert = db.prepare("INSERT INTO tbl_log (opentime, closetime) VALUES ('2020-01-01 00:00:00', ?)");
        for (int i = 0; i < 1001; ++i) {
            insert.bind(1, std::to_string(i)).run();
            insert.reset();
        }
        t.commit();
    }
    const LogRows before = logRows();
    ASSERT_EQ(before.count, 1001);
    SessionLogId = 0;
    // Closing with SessionLogId 0 updates no row but still trims the table, from 1001 rows to
    // 1000, by deleting the row with the lowest id.
    LogSession(true);
    EXPECT_EQ(logRows().count, 1000);
    EXPECT_EQ(logRows().lowest, before.lowest + 1);
    LogSession(true);
    // A second close at 1000 rows deletes nothing, so the limit caps the table rather than
    // deleting one row on each close.
    EXPECT_EQ(logRows().count, 1000) << "a thousand rows stay";
}
