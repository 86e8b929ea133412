// Reading headers in bounded time and memory: the count of a header's elements straight from its file, the XML of
// dcm2xml read as a stream, and the archive's import of large, deep and cancelled headers.
#include "archive/core/DicomXml.h"
#include "archive/core/XmlFile.h"
#include "archive/core/uLocalDB.h"
#include "frame/core/HeaderElementCount.h"
#include "frame/core/TemporaryFolder.h"
#include "frame/core/uDicomObject.h"
#include "frame/core/uFunctions.h"
#include "imagefiles/DicomCharset.h"
#include "imagefiles/DicomTags.h"
#include "imagefiles/HeaderFields.h"
#include "platform/FileIo.h"
#include "platform/UiText.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;
using kxtest::fixture;

namespace {

// ---- The reading of dcm2xml's XML as the archive and the editor made it before it was read as a stream: the
// whole document parsed, then walked. The stored rows are held against it.
namespace whole {

// Code points that stand for the control bytes XML cannot hold (ESC of the ISO 2022 escape sequences, which
// dcm2xml writes as "&#27;", among them): U+E000 + the byte, from the private use area.
constexpr unsigned kControlBase = 0xE000;

bool xmlForbids(unsigned code)
{
    return code < 0x20 && code != 0x09 && code != 0x0A && code != 0x0D;
}

std::string hexReference(unsigned code)
{
    static const char* const kDigits = "0123456789ABCDEF";
    std::string hex;
    for (int shift = 12; shift >= 0; shift -= 4)
        hex += kDigits[(code >> shift) & 0xF];
    return "&#x" + hex + ";";
}

// dcm2xml's XML made readable as bytes: declared ISO 8859-1 (so each byte of a value is one character, whatever
// set the file declared), the control bytes and the references to them that XML forbids replaced by references
// to their stand-ins, and a carriage return kept as a reference so the parser does not turn it into a line feed.
std::string asLatin1Xml(std::string_view xml)
{
    if (xml.starts_with("<?xml")) {
        const size_t end = xml.find("?>");
        xml.remove_prefix(end == std::string_view::npos ? xml.size() : end + 2);
    }
    std::string out = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    out.reserve(out.size() + xml.size());
    for (size_t i = 0; i < xml.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(xml[i]);
        if (c == '&' && i + 2 < xml.size() && xml[i + 1] == '#') {
            // A character reference: "&#27;" or "&#x1B;".
            const bool hex = xml[i + 2] == 'x';
            size_t j = i + (hex ? 3 : 2);
            unsigned code = 0;
            while (j < xml.size() && j - i < 12 && std::isxdigit(static_cast<unsigned char>(xml[j])) &&
                   (hex || std::isdigit(static_cast<unsigned char>(xml[j])))) {
                const char d = xml[j++];
                code = code * (hex ? 16 : 10) + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(d))
                                                                          ? d - '0'
                                                                          : (std::tolower(d) - 'a' + 10));
            }
            if (j < xml.size() && xml[j] == ';' && xmlForbids(code)) {
                out += hexReference(kControlBase + code);
                i = j;
                continue;
            }
        }
        if (xmlForbids(c))
            out += hexReference(kControlBase + c);
        else if (c == '\r')
            out += "&#13;";
        else
            out += static_cast<char>(c);
    }
    return out;
}

// The bytes a text read by asLatin1Xml stands for (libxml2 hands it over as UTF-8): each character up to U+00FF
// is its byte, each stand-in its control byte; anything else (no such reference comes from dcm2xml) stays UTF-8.
std::string bytesOf(std::string_view utf8)
{
    std::string bytes;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (i + length > utf8.size()) {
            bytes.append(utf8.substr(i));
            break;
        }
        unsigned code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        if (code <= 0xFF)
            bytes += static_cast<char>(code);
        else if (code >= kControlBase && code < kControlBase + 0x20)
            bytes += static_cast<char>(code - kControlBase);
        else
            bytes.append(utf8.substr(i, length));
        i += length;
    }
    return bytes;
}

// The key of the items an element lies in.
std::string itemsKey(const std::vector<DicomXmlItem>& items)
{
    std::string key;
    for (const DicomXmlItem& level : items)
        key += level.sequenceTag + "[" + std::to_string(level.item) + "]/";
    return key;
}

bool isCharsetTag(std::string_view tag)
{
    static const std::string kCharsetTag = TagText(tags::SpecificCharacterSet); // no letters: case cannot differ
    return tag == kCharsetTag;
}

// Each value, read as bytes, in the character set that holds for it: that of its own item or the nearest
// item around it that declares one, else the data set's.
void decodeValues(std::vector<DicomXmlElement>& elements)
{
    std::map<std::string, std::string> sets; // items key -> the (0008,0005) declared directly in them
    for (const DicomXmlElement& e : elements)
        if (isCharsetTag(e.tag))
            sets.emplace(itemsKey(e.items), e.value);
    for (DicomXmlElement& e : elements) {
        std::string set;
        for (std::vector<DicomXmlItem> items = e.items;; items.pop_back()) {
            if (auto found = sets.find(itemsKey(items)); found != sets.end()) {
                set = found->second;
                break;
            }
            if (items.empty())
                break;
        }
        e.value = DecodeDicomText(e.value, set);
    }
}

// Depth is bounded by the parser's own nesting limit. `items` holds the items `parent` lies in.
void collect(const xmlNode* parent, std::vector<DicomXmlItem>& items, std::vector<DicomXmlElement>& elements)
{
    for (const xmlNode* c = parent->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        if (IsXmlElement(c, "element")) {
            DicomXmlElement& e = elements.emplace_back();
            e.tag = XmlAttribute(c, "tag");
            e.vr = XmlAttribute(c, "vr");
            e.vm = XmlAttribute(c, "vm");
            e.len = XmlAttribute(c, "len");
            e.name = XmlAttribute(c, "name");
            e.value = bytesOf(XmlText(c));
            e.items = items;
            collect(c, items, elements);
        } else if (IsXmlElement(c, "sequence")) {
            int item = 0;
            for (const xmlNode* i = c->children; i; i = i->next) {
                if (!IsXmlElement(i, "item"))
                    continue;
                items.push_back({XmlAttribute(c, "tag"), item++});
                collect(i, items, elements);
                items.pop_back();
            }
        } else {
            collect(c, items, elements);
        }
    }
}


std::vector<DicomXmlElement> read(const std::string& path)
{
    const std::optional<std::string> xml = ReadWholeFile(path);
    EXPECT_TRUE(xml) << path;
    std::string error;
    XmlDocument doc = ReadXmlText(asLatin1Xml(xml.value_or("")), path, error);
    EXPECT_TRUE(doc) << error;
    std::vector<DicomXmlElement> elements;
    if (!doc)
        return elements;
    std::vector<DicomXmlItem> items;
    collect(xmlDocGetRootElement(doc.get()), items, elements);
    decodeValues(elements);
    return elements;
}

} // namespace whole

// ---- The values of the headers in a character set as DCMTK decodes them: dcm2xml's XML with every value
// turned into UTF-8 (NAME.utf8.xml, made with the test files by dcm2xml +U8), a reading that owes nothing to ours.
namespace dcmtk {

struct Element {
    std::string tag;
    std::string vr;
    std::string value;
};

void collect(const xmlNode* parent, std::vector<Element>& elements)
{
    for (const xmlNode* c = parent->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        if (IsXmlElement(c, "element"))
            elements.push_back({XmlAttribute(c, "tag"), XmlAttribute(c, "vr"), XmlText(c)});
        else
            collect(c, elements); // sequences and their items, in the file's order
    }
}

// The elements of the XML in the order of the file, none when it cannot be read. Its values are UTF-8, whatever
// its declaration says (of a file that declares no set, dcm2xml declares the set it was told to assume).
std::vector<Element> read(const std::string& utf8Xml)
{
    std::string text = ReadWholeFile(utf8Xml).value_or("");
    EXPECT_TRUE(text.starts_with("<?xml")) << utf8Xml;
    text.replace(0, text.find("?>") + 2, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    std::string error;
    XmlDocument doc = ReadXmlText(text, utf8Xml, error);
    EXPECT_TRUE(doc) << utf8Xml << ": " << error;
    std::vector<Element> elements;
    if (doc)
        collect(xmlDocGetRootElement(doc.get()), elements);
    return elements;
}

// The value representations of text that the character set applies to.
bool isText(const std::string& vr)
{
    for (const char* text : {"PN", "LO", "SH", "ST", "LT", "UT", "UC"})
        if (vr == text)
            return true;
    return false;
}

} // namespace dcmtk

// The test files of every layout that dcm2xml reads: NAME.dcm with its XML NAME.xml beside it.
std::vector<std::string> layouts()
{
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(fixture("headers/layouts")))
        if (entry.path().extension() == ".dcm" && fs::exists(fs::path(entry.path()).replace_extension(".xml")))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    EXPECT_GE(files.size(), 40u);
    return files;
}

std::string xmlOf(const std::string& dicom)
{
    return fs::path(dicom).replace_extension(".xml");
}

using kxtest::bigHeader;
using kxtest::contains;
using kxtest::temporaries;

// ---- Counting a header's elements straight from its file ---------------------------------------------------

TEST(HeaderElementCount, EveryLayoutCountsTheElementsDcmtkLists)
{
    for (const std::string& file : layouts()) {
        const std::optional<HeaderElementCount> counted = CountHeaderElements(file, UINT64_MAX);
        ASSERT_TRUE(counted) << file;
        EXPECT_TRUE(counted->whole) << file;
        EXPECT_EQ(counted->elements, kxtest::dumpedElementCountOf(file)) << file; // DCMTK's parser, as dcm2xml's
    }
}

TEST(HeaderElementCount, LargeHeadersCountAsDcmdumpCountsThemAndTheWalkStopsPastItsLimit)
{
    for (const char* name : {"over", "over-deflated", "slow", "deep"}) {
        const std::string file = bigHeader(std::string(name) + ".dcm");
        const std::optional<HeaderElementCount> counted = CountHeaderElements(file, UINT64_MAX);
        ASSERT_TRUE(counted) << name;
        EXPECT_EQ(counted->elements, static_cast<uint64_t>(kxtest::dumpedElementCount(name))) << name;
        const std::optional<HeaderElementCount> stopped = CountHeaderElements(file, 100);
        ASSERT_TRUE(stopped) << name;
        EXPECT_FALSE(stopped->whole) << name;
        EXPECT_EQ(stopped->elements, 101u) << name;
    }
}

TEST(HeaderElementCount, WhatTheWalkCannotFollowIsLeftToDcm2xml)
{
    kxtest::TempDir work;
    const std::string zeros = work.file("deflated-zeros.dcm"); // elements of no VR it knows
    kxtest::writeDeflatedZeros(zeros);
    EXPECT_FALSE(CountHeaderElements(zeros, UINT64_MAX));
    EXPECT_FALSE(CountHeaderElements(work.file("missing.dcm"), UINT64_MAX));
    EXPECT_FALSE(CountHeaderElements(work.path(), UINT64_MAX));
}

// ---- dcm2xml's XML read as a stream ------------------------------------------------------------------------

class DicomXmlStreamTest : public kxtest::ProgramFolderTest {};

TEST_F(DicomXmlStreamTest, EveryEntryReadsAsTheWholeDocumentReadsIt)
{
    const std::vector<std::string> files = layouts();
    ASSERT_TRUE(std::ranges::count(files, fixture("headers/layouts/escapes.dcm"))) << "the file of escapes";
    for (const std::string& file : files) {
        const std::vector<DicomXmlElement> want = whole::read(xmlOf(file));
        const DicomXmlRead read = ReadDicomXml(xmlOf(file));
        ASSERT_EQ(read.problem, DicomXmlProblem::None) << file;
        ASSERT_EQ(read.entries.size(), want.size()) << file;
        for (size_t i = 0; i < want.size(); ++i) {
            const DicomXmlElement got = read.entries.at(i);
            EXPECT_EQ(got.tag, want[i].tag) << file << " " << i;
            EXPECT_EQ(got.vr + "|" + got.vm + "|" + got.len + "|" + got.name,
                want[i].vr + "|" + want[i].vm + "|" + want[i].len + "|" + want[i].name) << file << " " << i;
            EXPECT_EQ(got.value, want[i].value) << file << " " << want[i].tag;
            EXPECT_EQ(got.items, want[i].items) << file << " " << want[i].tag;
            EXPECT_EQ(read.entries.topLevel(i), want[i].items.empty()) << file << " " << i;
        }
        std::string error;
        auto top = ReadDicomXmlElements(xmlOf(file), error, DicomXmlScope::TopLevel);
        ASSERT_TRUE(top) << error;
        EXPECT_EQ(top->size(), static_cast<size_t>(std::count_if(want.begin(), want.end(),
                                   [](const DicomXmlElement& e) { return e.items.empty(); }))) << file;
    }
}

TEST_F(DicomXmlStreamTest, AnXmlThatCannotBeReadIsToldInTheLanguageWithoutItsPathOrTheParsersWords)
{
    kxtest::TempDir work;
    std::string deep = "<file-format><data-set>";
    for (int i = 0; i < 200; ++i)
        deep += "<sequence tag=\"0040,a730\"><item>";
    struct Case {
        const char* name;
        std::string xml;
        DicomXmlProblem problem;
        int text;
    };
    const Case cases[] = {
        {"empty", "", DicomXmlProblem::NotWellFormed, 10102},
        {"cut", "<?xml version=\"1.0\"?>\n<file-format>\n<data-set>\n<element tag=\"0010,0010\" vr=\"PN\">Ro",
            DicomXmlProblem::NotWellFormed, 10102},
        {"not-xml", "This is not XML\n", DicomXmlProblem::NotWellFormed, 10102},
        {"deep", deep, DicomXmlProblem::TooDeep, 10103},
        {"missing", "", DicomXmlProblem::NoFile, 10101},
    };
    for (const Case& c : cases) {
        const std::string path = work.file(std::string(c.name) + ".xml");
        if (c.problem != DicomXmlProblem::NoFile)
            kxtest::writeFile(path, c.xml);
        const DicomXmlRead read = ReadDicomXml(path);
        EXPECT_EQ(read.problem, c.problem) << c.name;
        EXPECT_TRUE(read.entries.empty()) << c.name;
        const std::string told = DicomXmlProblemText(read);
        std::string error;
        EXPECT_FALSE(ReadDicomXmlElements(path, error)) << c.name;
        EXPECT_EQ(error, told) << c.name;
        EXPECT_TRUE(told.starts_with(FillTextArgs(ConfFile->LangText(c.text), {""}).substr(0, 12))) << c.name << ": " << told;
        for (const std::string& leak : {work.path(), std::string(".xml"), std::string("Excessive"),
                 std::string("XML_PARSE_HUGE"), std::string("Document"), std::string("error")})
            EXPECT_FALSE(contains(told, leak)) << c.name << ": " << told;
    }
    // The line where the XML broke.
    const DicomXmlRead cut = ReadDicomXml(work.file("cut.xml"));
    EXPECT_EQ(cut.line, 4);
}

TEST_F(DicomXmlStreamTest, AReadTakesNoMoreEntriesThanItIsToldAndStopsWhenAsked)
{
    const std::string xml = xmlOf(fixture("headers/layouts/escapes.dcm"));
    EXPECT_EQ(ReadDicomXml(xml, {.maxEntries = 100}).problem, DicomXmlProblem::TooManyEntries);
    const size_t all = ReadDicomXml(xml).entries.size();
    EXPECT_EQ(ReadDicomXml(xml, {.maxEntries = all}).entries.size(), all);
    const std::atomic<bool> stop{true};
    EXPECT_EQ(ReadDicomXml(xml, {.stop = &stop}).problem, DicomXmlProblem::Stopped);
}

// ---- The archive's import ----------------------------------------------------------------------------------

class BigHeaderImport : public kxtest::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        db = std::make_unique<TLocalDB>(conf->GetLocalDbImagesFolder(), "KX_Viewer.s3db");
    }

    // The attribute rows of the image, as another user of the archive reads them.
    std::vector<std::vector<std::string>> rowsOf(int32_t id)
    {
        SqliteDb check(folder.file("KX_Viewer.s3db"));
        SqliteStatement q = check.prepare("SELECT group_number, element_number, vr, vm, len, name, value "
                                          "FROM tbl_iod_attribute WHERE id_iod = ? ORDER BY id");
        q.bind(1, id);
        std::vector<std::vector<std::string>> rows;
        while (q.step())
            rows.push_back({q.textAt(0), q.textAt(1), q.textAt(2), q.textAt(3), q.textAt(4), q.textAt(5), q.textAt(6)});
        return rows;
    }
    int count(const std::string& sql)
    {
        SqliteDb check(folder.file("KX_Viewer.s3db"));
        SqliteStatement q = check.prepare(sql);
        q.step();
        return q.intAt(0);
    }
    std::vector<std::string> images() { return kxtest::namesIn(folder.folder() + "images"); }

    std::unique_ptr<TLocalDB> db;
};

TEST_F(BigHeaderImport, TheStoredRowsAreThoseOfTheWholeDocumentReadingForEveryLayoutAndCharacterSet)
{
    for (const std::string& file : layouts()) {
        TDicomObject dicom(file, nullptr);
        const std::string xml = NewTemporaryFile("reference", ".xml");
        ASSERT_EQ(dicom.ConvertToXml(xml), 0u) << file;
        const std::vector<DicomXmlElement> want = whole::read(xml);
        ::unlink(xml.c_str());
        const TImportResult imported = db->ImportFile(file, false);
        ASSERT_EQ(imported.Kind, TImportResult::Imported) << file << ": " << imported.Reason;
        const auto rows = rowsOf(imported.ImageId);
        ASSERT_EQ(rows.size(), want.size()) << file;
        for (size_t i = 0; i < want.size(); ++i) {
            const DicomXmlElement& e = want[i];
            EXPECT_EQ(rows[i], (std::vector<std::string>{TagGroup(e.tag), TagElement(e.tag), e.vr, e.vm, e.len, e.name,
                                   e.value})) << file << " " << i;
        }
    }
}

TEST_F(BigHeaderImport, TheStoredTextsOfEveryCharacterSetSayWhatDcmtkDecodesThemTo)
{
    // DCMTK converts nothing in ISO 2022 IR 87 (JIS X 0208) through the C library's iconv: the Japanese files, and
    // chrSQEncoding, whose item declares it, have no XML of DCMTK's decoding.
    const std::vector<std::string> undecodedByDcmtk = {"charset-chrH31", "charset-chrH32", "charset-chrJapMulti",
        "charset-chrJapMultiExplicitIR6", "charset-chrSQEncoding", "charset-chrSQEncoding1"};
    int compared = 0;
    for (const std::string& file : layouts()) {
        const std::string name = fs::path(file).stem().string();
        if (!name.starts_with("charset-"))
            continue;
        const std::string utf8 = fs::path(file).replace_extension(".utf8.xml").string();
        if (!fs::exists(utf8)) {
            EXPECT_TRUE(std::ranges::count(undecodedByDcmtk, name)) << "DCMTK did not decode " << file;
            continue;
        }
        std::vector<dcmtk::Element> want = dcmtk::read(utf8);
        // A file that declares no set is read as ISO 8859-1, and dcm2xml lists the set it was told to assume,
        // which the archive does not keep: it lists only what the file holds.
        if (kxtest::dumpValue(file, "0008,0005").empty())
            std::erase_if(want, [](const dcmtk::Element& e) { return whole::isCharsetTag(e.tag); });
        const TImportResult imported = db->ImportFile(file, false);
        ASSERT_EQ(imported.Kind, TImportResult::Imported) << file << ": " << imported.Reason;
        const auto rows = rowsOf(imported.ImageId);
        ASSERT_EQ(rows.size(), want.size()) << file;
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(rows[i][0] + "," + rows[i][1], TagGroup(want[i].tag) + "," + TagElement(want[i].tag)) << file;
            if (dcmtk::isText(want[i].vr)) {
                EXPECT_EQ(rows[i][6], want[i].value) << file << " " << want[i].tag;
            }
        }
        ++compared;
    }
    EXPECT_GE(compared, 10);
}

TEST_F(BigHeaderImport, AHeaderOfMoreElementsThanTheArchiveTakesIsNotArchivedAndItsCountIsTold)
{
    const std::string file = bigHeader("over.dcm");
    const TImportResult imported = db->ImportFile(file, true);
    EXPECT_EQ(imported.Kind, TImportResult::NotArchived);
    for (const std::string& part : {file, std::to_string(kxtest::dumpedElementCount("over")),
             std::to_string(kArchiveMaxElements)})
        EXPECT_TRUE(contains(imported.Reason, part)) << part << " in " << imported.Reason;
    EXPECT_EQ(count("SELECT COUNT(*) FROM tbl_iod"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tbl_iod_attribute"), 0);
    EXPECT_TRUE(images().empty());
    EXPECT_TRUE(temporaries().empty());
    EXPECT_FALSE(kxtest::dcm2xmlRanOn(file, logLines()));
    // The same through the import of the XML's path.
    EXPECT_EQ(db->ImportDicomFile(file, true), -1);
}

TEST_F(BigHeaderImport, AnArchivedFileChangedIntoAHeaderOfTooManyElementsIsRefusedWithItsCountBeforeDcm2xmlReadsIt)
{
    const TImportResult imported = db->ImportFile(fixture("archive/ct.dcm"), true);
    ASSERT_EQ(imported.Kind, TImportResult::Imported) << imported.Reason;
    const auto before = rowsOf(imported.ImageId);
    ASSERT_FALSE(before.empty());
    // The archived file is replaced, as a change of it interrupted and finished at the next start leaves it.
    const std::string archived = (fs::path(db->GetImagesFolderPath()) / images().front()).string();
    fs::copy_file(bigHeader("over.dcm"), archived, fs::copy_options::overwrite_existing);
    const std::string why = db->ReadArchivedHeaderAgain(archived);
    for (const std::string& part : {std::to_string(kxtest::dumpedElementCount("over")),
             std::to_string(kArchiveMaxElements)})
        EXPECT_TRUE(contains(why, part)) << part << " in " << why;
    EXPECT_FALSE(kxtest::dcm2xmlRanOn(archived, logLines()));
    EXPECT_EQ(rowsOf(imported.ImageId), before) << "the archive keeps the rows it had";
    EXPECT_TRUE(temporaries().empty());
}

TEST_F(BigHeaderImport, ACancelledImportArchivesNothingAndLeavesNothingBehind)
{
    auto waiter = std::make_unique<kxtest::CancellingWaiter>();
    kxtest::CancellingWaiter& cancelling = *waiter;
    db->SetWaiter(std::move(waiter));
    const std::vector<std::string> files = {
        bigHeader("slow.dcm"), fixture("archive/ct.dcm"), fixture("editor/nested.dcm")};
    const std::vector<TImportResult> results = db->ImportFiles(files, true, {}, 2);
    EXPECT_GE(cancelling.waits, 1);
    EXPECT_TRUE(contains(cancelling.told, files[0])) << cancelling.told;
    ASSERT_EQ(results.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(results[i].Kind, TImportResult::NotArchived) << files[i];
        EXPECT_TRUE(contains(results[i].Reason, files[i])) << results[i].Reason;
        EXPECT_TRUE(contains(results[i].Reason, ConfFile->LangText(10110))) << results[i].Reason;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM tbl_iod"), 0);
    EXPECT_TRUE(images().empty());
    EXPECT_TRUE(temporaries().empty());
    // The archive goes on: the next import is made.
    db->SetWaiter(nullptr);
    EXPECT_EQ(db->ImportFile(fixture("archive/ct.dcm"), true).Kind, TImportResult::Imported);
}

TEST_F(BigHeaderImport, AHeaderNestedTooDeepIsNotArchivedAndToldInTheLanguageNamingTheFile)
{
    const std::string file = bigHeader("deep.dcm");
    const TImportResult imported = db->ImportFile(file, true);
    EXPECT_EQ(imported.Kind, TImportResult::NotArchived);
    EXPECT_TRUE(contains(imported.Reason, file)) << imported.Reason;
    EXPECT_TRUE(contains(imported.Reason, ConfFile->LangText(10103))) << imported.Reason;
    const std::string temp = ConfFile->ToAbsolutePath(ConfFile->GetTemporaryFolder());
    for (const std::string& leak : {temp, std::string(".xml"), std::string("Excessive"), std::string("XML_PARSE_HUGE")})
        EXPECT_FALSE(contains(imported.Reason, leak)) << imported.Reason;
    EXPECT_EQ(count("SELECT COUNT(*) FROM tbl_iod"), 0);
    EXPECT_TRUE(temporaries().empty());
}

} // namespace
