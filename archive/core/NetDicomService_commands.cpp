// The command lines of the network programs, built from the settings. Debian's dcmtk 3.6.7 differs from the
// releases the settings were made for in a few places; each is marked "dcmtk 3.6.7" below.
#include "archive/core/NetDicomService.h"

#include "frame/core/ConversionError.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "imagefiles/DicomTags.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <functional>
#include <optional>

namespace fs = std::filesystem;

namespace {

std::string programPath(const std::string& name)
{
    std::string found = FindProgram(name, AppFolder);
    // A missing program still gets a path, so the job runner's start error names what it looked for.
    return found.empty() ? AppFolder + name : found;
}

// A numeric setting read as a decimal number.
int64_t settingNumber(std::string_view text)
{
    std::string_view t = text;
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
        t.remove_suffix(1);
    if (t.starts_with('+'))
        t.remove_prefix(1);
    int64_t value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size())
        throw ConversionError::notInteger(text);
    return value;
}

// A value that stands as an argument of its own.
std::string plainValue(std::string_view value, std::string_view what)
{
    if (value.starts_with('-'))
        throw ENetArgumentError("'" + std::string(value) + "' is not accepted as " + std::string(what)
            + ": it would read as an option");
    return std::string(value);
}

std::string absoluteFile(const std::string& path)
{
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// A folder setting made absolute, ending in '/': a relative one lies in the program folder; an empty one is
// `fallback` there, so that nothing received lands among the program's own files.
std::string resolveFolder(const std::string& stored, const char* fallback)
{
    std::string folder = stored.empty() ? AppFolder + fallback : stored.front() == '/' ? stored : AppFolder + stored;
    return AddTrailingBackslash(fs::path(folder).lexically_normal().string());
}

bool isTag(const TQuery& key, DicomTag tag)
{
    auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size()
            && std::equal(a.begin(), a.end(), b.begin(),
                [](unsigned char x, unsigned char y) { return std::toupper(x) == std::toupper(y); });
    };
    return same(key.Group, GroupText(tag)) && same(key.Element, ElementText(tag));
}

// A command line in the making: the program, "-v", then options in the order the caller adds them.
class Args {
public:
    explicit Args(const std::string& program) : m_line{programPath(program), "-v"} {}

    void add(std::string arg) { m_line.push_back(std::move(arg)); }
    void flag(const char* option, bool on)
    {
        if (on)
            add(option);
    }
    // The option and the setting's number, when that is above 0.
    void number(const char* option, std::string_view setting)
    {
        if (int64_t n = settingNumber(setting); n > 0) {
            add(option);
            add(std::to_string(n));
        }
    }
    // The option and the text, when that is not empty.
    void text(const char* option, std::string_view value, std::string_view what)
    {
        if (!value.empty()) {
            add(option);
            add(plainValue(value, what));
        }
    }
    // "-k" and a key: "gggg,eeee=value" matches, a bare "gggg,eeee" asks for the element back.
    void key(DicomTag tag, std::string_view value)
    {
        add("-k");
        add(TagText(tag) + "=" + std::string(value));
    }
    // A bare key after a matching key of the same tag would replace the match by an empty value (dcmtk keeps
    // the last key of a tag), so it is left out: the matching key asks for the element back too.
    void returnKey(DicomTag tag)
    {
        std::string prefix = TagText(tag) + "=";
        for (size_t i = 1; i < m_line.size(); ++i)
            if (m_line[i - 1] == "-k" && m_line[i].starts_with(prefix))
                return;
        add("-k");
        add(TagText(tag));
    }
    void returnKeys(std::initializer_list<DicomTag> wanted)
    {
        for (auto tag : wanted)
            returnKey(tag);
    }
    // A value outside ASCII goes in UTF-8: the identifier says so with its Specific Character Set, without which
    // a peer reads only ASCII.
    void characterSet()
    {
        for (size_t i = 1; i < m_line.size(); ++i)
            if (m_line[i - 1] == "-k"
                && std::any_of(m_line[i].begin(), m_line[i].end(), [](unsigned char c) { return c >= 0x80; })) {
                add("-k");
                add(TagText(tags::SpecificCharacterSet) + "=ISO_IR 192");
                return;
            }
    }
    CommandLine& line() { return m_line; }

private:
    CommandLine m_line;
};

// The "Default" profile of a .cfg file in the program folder.
CommandLine configProfile(const char* file)
{
    return {"-xf", AppFolder + file, "Default"};
}

// A transfer-syntax option and the setting that asks for it.
struct SyntaxOption {
    const char* option;
    const settings::Key& setting;
};

// The transfer syntaxes to propose or prefer: the profile alone when there is one (dcmtk 3.6.7 refuses syntax
// options together with a profile, and the profile covers them), else each option whose setting is on.
void addSyntaxes(Args& a, const CommandLine& profile, std::initializer_list<SyntaxOption> options)
{
    for (const auto& arg : profile)
        a.add(arg);
    if (profile.empty())
        for (const auto& o : options)
            a.flag(o.option, ConfFile->ReadBool(o.setting));
}

// The titles, the peer and its port, each when set.
void addPeer(Args& a, const std::string& aet, const std::string& aec, const std::string& peer,
    const std::string& port)
{
    a.text("-aet", aet, "the calling AE title");
    a.text("-aec", aec, "the called AE title");
    if (!peer.empty())
        a.add(plainValue(peer, "the peer"));
    if (int64_t n = settingNumber(port); n > 0)
        a.add(std::to_string(n));
}

// storescu up to its last option; `profile`: propose through the "Default" profile of storescu.cfg.
Args storescuOptions(const TConfFile& c, bool profile)
{
    using namespace settings;
    Args a("storescu");
    a.flag("-d", c.GetStorescuDebugMode());
    addSyntaxes(a, profile ? configProfile("storescu.cfg") : CommandLine{},
        {{"-x=", StorescuProposeUncompr}, {"-xe", StorescuProposeLittle}, {"-xb", StorescuProposeBig},
            {"-xs", StorescuProposeLossless}, {"-xy", StorescuProposeJpeg8}, {"-xx", StorescuProposeJpeg12},
            {"-xv", StorescuProposeJ2kLossless}, {"-xw", StorescuProposeJ2kLossy}, {"-xr", StorescuProposeRle},
            {"-xi", StorescuProposeImplicit}});
    a.number("-to", c.GetStorescuTimeout());
    a.number("-ta", c.GetStorescuAcseTimeout());
    a.number("-td", c.GetStorescuDimseTimeout());
    a.number("-pdu", c.GetStorescuMaxPdu());
    a.number("--max-send-pdu", c.GetStorescuMaxSendPdu());
    a.number("--repeat", c.GetStorescuRepeat());
    a.flag("--no-halt", c.GetStorescuNoHalt());
    a.flag("--abort", c.GetStorescuAbort());
    a.flag("-up", c.GetStorescuUidPadding());
    if (c.GetStorescuInventInstance()) {
        a.add("+II");
        auto count = [&](const char* option, const std::string& setting) {
            if (!setting.empty()) {
                a.add(option);
                a.add(plainValue(std::to_string(settingNumber(setting)), "a count of sent objects"));
            }
        };
        count("+IR", c.GetStorescuInventSeries());
        count("+IS", c.GetStorescuInventStudy());
        count("+IP", c.GetStorescuInventPatient());
    }
    addPeer(a, c.GetStorescuAet(), c.GetStorescuAec(), c.GetStorescuPeer(), c.GetStorescuPortNumber());
    return a;
}

// findscu: the response folder, the level part, then the peer settings of the Movescu section.
CommandLine findscuCommand(const std::string& prefix, const std::function<void(Args&)>& levelPart)
{
    const TConfFile& c = *ConfFile;
    Args a("findscu");
    // dcmtk 3.6.7: "-X" takes no prefix and writes rsp0001.dcm ... into the "-od" folder; the job's end renames
    // them to PREFIX0001.dcm ... in the program folder.
    a.add("-X");
    a.add("-od");
    a.add(WithoutTrailingSlashes(TNetDicomService::ResponseFolder(prefix)));
    levelPart(a);
    a.characterSet();
    a.flag("-d", c.GetMovescuDebugMode());
    addPeer(a, c.GetMovescuAet(), c.GetMovescuAec(), c.GetMovescuPeer(), c.GetMovescuPortNumber());
    return std::move(a.line());
}

// The matching value of the filter rows of one tag, or none without a row: "~" matches the value anywhere,
// "<=" and ">=" give a range (both rows together one closed range), "=" the value itself.
std::optional<std::string> matchingValue(const std::vector<TQuery>& keys, DicomTag tag)
{
    std::optional<std::string> exact;
    std::string from, to;
    bool any = false;
    for (const auto& q : keys) {
        if (!isTag(q, tag))
            continue;
        any = true;
        if (q.Operator == ">=")
            from = q.Value;
        else if (q.Operator == "<=")
            to = q.Value;
        else if (!exact)
            exact = q.Operator == "~" ? "*" + q.Value + "*" : q.Value;
    }
    if (!any)
        return std::nullopt;
    if (exact)
        return exact;
    return from + "-" + to;
}

void addMatchingKeys(Args& a, const std::vector<TQuery>& keys, std::initializer_list<DicomTag> matched)
{
    for (DicomTag tag : matched)
        if (auto value = matchingValue(keys, tag))
            a.key(tag, *value);
}

// The patient keys of the filter: the patient's name, ID and birth date; every name when none is given.
void addPatientKeys(Args& a, const std::vector<TQuery>& keys)
{
    using namespace tags;
    if (!matchingValue(keys, PatientName) && !matchingValue(keys, PatientId) && !matchingValue(keys, PatientBirthDate))
        a.key(PatientName, "*");
    addMatchingKeys(a, keys, {PatientName, PatientId, PatientBirthDate});
}

// The study keys of the filter: the study date and the accession number.
void addStudyKeys(Args& a, const std::vector<TQuery>& keys)
{
    addMatchingKeys(a, keys, {tags::StudyDate, tags::AccessionNumber});
}

// The modality keys of the filter, whatever their operator.
void addModalityKeys(Args& a, const std::vector<TQuery>& keys)
{
    for (const auto& q : keys)
        if (isTag(q, tags::Modality))
            a.key(tags::Modality, q.Value);
}

} // namespace

std::string TNetDicomService::ResponseFolder(const std::string& prefix)
{
    if (prefix.find('/') != std::string::npos)
        throw ENetArgumentError("'" + prefix + "' is not accepted as a response prefix: it names a folder");
    return AppFolder + "findscu-" + (prefix.empty() ? "rsp" : prefix) + "/";
}

std::string TNetDicomService::ReceiveFolder()
{
    return resolveFolder(ConfFile->GetStorescpOutputDirectory(), "received");
}

std::string TNetDicomService::RetrieveFolder()
{
    return resolveFolder(ConfFile->GetMovescuOutputDirectory(), "retrieved");
}

CommandLine TNetDicomService::EchoscuCommand()
{
    const TConfFile& c = *ConfFile;
    Args a("echoscu");
    a.flag("-d", c.GetEchoscuDebugMode());
    a.text("-aet", c.GetEchoscuAet(), "the calling AE title");
    a.text("-aec", c.GetEchoscuAec(), "the called AE title");
    a.add(plainValue(c.GetEchoscuPeer(), "the peer"));
    a.add(plainValue(std::to_string(settingNumber(c.GetEchoscuPortNumber())), "the port"));
    return std::move(a.line());
}

std::vector<CommandLine> TNetDicomService::StorescuCommands(const std::vector<std::string>& files)
{
    const TConfFile& c = *ConfFile;
    bool profile = c.GetStorescuAssociationNegotiationProfile();
    // dcmtk 3.6.7 proposes uncompressed syntaxes unless told otherwise and cannot convert a compressed file to
    // them: compressed files go in a run of their own that proposes their syntaxes through the profile.
    std::vector<std::string> plain, compressed;
    for (const auto& f : files) {
        std::string path = absoluteFile(f);
        (profile || IsUncompressedSyntax(ReadTransferSyntaxUid(path)) ? plain : compressed).push_back(path);
    }
    std::vector<CommandLine> commands;
    auto addRun = [&](bool withProfile, const std::vector<std::string>& paths) {
        Args a = storescuOptions(c, withProfile);
        for (const auto& p : paths)
            a.add(p);
        commands.push_back(std::move(a.line()));
    };
    if (!plain.empty() || compressed.empty())
        addRun(profile, plain);
    if (!compressed.empty())
        addRun(true, compressed);
    return commands;
}

CommandLine TNetDicomService::StorescpCommand()
{
    using namespace settings;
    const TConfFile& c = *ConfFile;
    Args a("storescp");
    a.flag("-d", c.GetStorescpDebugMode());
    addSyntaxes(a, c.GetStorescpAssociationNegotiationProfile() ? configProfile("storescp.cfg") : CommandLine{},
        {{"+x=", StorescpProposeUncompr}, {"+xe", StorescpProposeLittle}, {"+xb", StorescpPreferBig},
            {"+xs", StorescpPreferLossless}, {"+xy", StorescpPreferJpeg8}, {"+xx", StorescpPreferJpeg12},
            {"+xv", StorescpPreferJ2kLossless}, {"+xw", StorescpPreferJ2kLossy}, {"+xr", StorescpPreferRle},
            {"+xd", StorescpPreferDeflated}, {"+xi", StorescpPreferImplicit}});
    a.number("-ta", c.GetStorescpAcseTimeout());
    a.number("-td", c.GetStorescpDimseTimeout());
    a.number("-pdu", c.GetStorescpMaxPdu());
    a.flag("-up", c.GetStorescpUidPadding());
    a.text("-aet", c.GetStorescpAet(), "the AE title");
    if (int64_t port = settingNumber(c.GetStorescpPortNumber()); port > 0)
        a.add(std::to_string(port));
    // The receive folder is always given, absolute: the files land where the settings say whatever the
    // current folder of the program is.
    a.add("-od");
    a.add(WithoutTrailingSlashes(ReceiveFolder()));
    if (c.GetStorescpSortInSubdir()) {
        // dcmtk 3.6.7: "-ss" always takes a prefix; an empty one names the subfolders by the time alone.
        a.add("-ss");
        a.add(plainValue(c.GetStorescpSortInSubdirPrefix(), "the subfolder prefix"));
    }
    return std::move(a.line());
}

CommandLine TNetDicomService::FindPatientsCommand(const std::string& prefix) const
{
    return findscuCommand(prefix, [&](Args& a) {
        using namespace tags;
        a.add("-P");
        a.key(QueryRetrieveLevel, "PATIENT");
        addPatientKeys(a, QueryKeys);
        a.returnKeys({PatientName, PatientId});
    });
}

CommandLine TNetDicomService::FindStudiesCommand(const std::string& patientId, const std::string& prefix,
    const std::string& patientName) const
{
    return findscuCommand(prefix, [&](Args& a) {
        using namespace tags;
        a.add("-S");
        a.key(QueryRetrieveLevel, "STUDY");
        // A patient without an ID is found by its name.
        if (patientId.empty() && !patientName.empty())
            a.key(PatientName, patientName);
        a.key(PatientId, patientId);
        addStudyKeys(a, QueryKeys);
        a.returnKeys({PatientName, PatientId, StudyInstanceUid, SeriesInstanceUid, SeriesNumber, StudyDate,
            StudyTime, AccessionNumber, StudyDescription});
    });
}

CommandLine TNetDicomService::FindSeriesCommand(const std::string& studyUid, const std::string& prefix) const
{
    return findscuCommand(prefix, [&](Args& a) {
        using namespace tags;
        addModalityKeys(a, QueryKeys);
        a.add("-S");
        a.key(QueryRetrieveLevel, "SERIES");
        a.key(StudyInstanceUid, studyUid);
        a.returnKeys({PatientId, StudyInstanceUid, SeriesInstanceUid, SeriesNumber, Modality});
    });
}

CommandLine TNetDicomService::FindImagesCommand(const std::string& patientId, const std::string& studyUid,
    const std::string& seriesUid, const std::string& prefix)
{
    return findscuCommand(prefix, [&](Args& a) {
        using namespace tags;
        a.add("-S");
        a.key(QueryRetrieveLevel, "IMAGE");
        a.key(PatientId, patientId);
        a.key(StudyInstanceUid, studyUid);
        a.key(SeriesInstanceUid, seriesUid);
        a.returnKeys({SeriesNumber, SopInstanceUid, SopClassUid, InstanceNumber, MediaStorageSopClassUid});
    });
}

CommandLine TNetDicomService::MovescuCommand(const std::string& patientId, const std::string& studyUid,
    const std::string& seriesUid, const std::string& sopUid)
{
    using namespace settings;
    using namespace tags;
    const TConfFile& c = *ConfFile;
    Args a("movescu");
    a.add("-S");
    // The level of the identifiers given: an image by its SOP Instance UID, else its series, else its study. A
    // peer refuses a level whose own unique key is missing, and an empty UID key below the level is left out.
    const char* level = !sopUid.empty() ? "IMAGE" : !seriesUid.empty() ? "SERIES" : "STUDY";
    a.key(QueryRetrieveLevel, level);
    a.key(PatientId, patientId);
    a.key(StudyInstanceUid, studyUid);
    if (!seriesUid.empty() || !sopUid.empty())
        a.key(SeriesInstanceUid, seriesUid);
    a.returnKey(SeriesNumber);
    if (!sopUid.empty())
        a.key(SopInstanceUid, sopUid);
    a.returnKeys({SopClassUid, InstanceNumber, MediaStorageSopClassUid});
    a.characterSet();
    a.flag("-d", c.GetMovescuDebugMode());
    a.number("+P", c.GetMovescuPort());
    addPeer(a, c.GetMovescuAet(), c.GetMovescuAec(), c.GetMovescuPeer(), c.GetMovescuPortNumber());
    a.add("-od");
    a.add(WithoutTrailingSlashes(RetrieveFolder()));
    // dcmtk 3.6.7: movescu reads no profile; accepting every syntax it supports covers what movescu.cfg lists.
    addSyntaxes(a, c.GetMovescuAssociationNegotiationProfile() ? CommandLine{"+xa"} : CommandLine{},
        {{"+x=", MovescuPreferUncompr}, {"+xe", MovescuPreferLittle}, {"+xb", MovescuPreferBig},
            {"+xs", MovescuPreferLossless}, {"+xy", MovescuPreferJpeg8}, {"+xx", MovescuPreferJpeg12},
            {"+xv", MovescuPreferJ2kLossless}, {"+xw", MovescuPreferJ2kLossy}, {"+xr", MovescuPreferRle},
            {"+xi", MovescuPreferImplicit}});
    return std::move(a.line());
}

bool IsUncompressedSyntax(std::string_view uid)
{
    for (std::string_view plain : {"", "1.2.840.10008.1.2", "1.2.840.10008.1.2.1", "1.2.840.10008.1.2.2",
             "1.2.840.10008.1.2.1.99"})
        if (uid == plain)
            return true;
    return false;
}

