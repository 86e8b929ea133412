#include "archive/core/DicomEditorModel.h"
#include "platform/UiText.h"

#include "imagefiles/DicomCharset.h"
#include "frame/core/ConversionError.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "imagefiles/DicomTags.h"
#include "imagefiles/HeaderFields.h"
#include "imagefiles/RandomAccessFile.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/ProcessRunner.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

namespace {

// Messages of the editor.
constexpr int kTextHeaderSaved = 1509;
constexpr int kTextCharacterSet = 1511; // a value the file's character set cannot hold
constexpr int kTextHeaderNotSaved = 1512;
constexpr int kTextLocked = 1513;       // the file meta information is not changed

bool isHexTag(std::string_view text)
{
    return text.size() == 4 &&
           std::all_of(text.begin(), text.end(), [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)); });
}

std::string evenLength(size_t bytes)
{
    return std::to_string(bytes + bytes % 2);
}

int64_t openedFileSize(const std::string& path)
{
    RandomAccessFile file;
    if (!file.open(path))
        throw std::runtime_error(UiText(9602, "Cannot open file %1", {path}));
    return file.size();
}

} // namespace

std::string DicomEditorRow::TagPath() const
{
    return DicomTagPath(items, group + "," + element);
}

std::string FileSizeText(int64_t bytes)
{
    const int64_t records = bytes / 128;
    return "Filesize: " + FormatGeneral(static_cast<double>(records) * 128.0 / 1024.0) + "kb";
}

int EditorColumnGrowth(int clientWidth, const std::vector<int>& widths)
{
    int sum = 0;
    for (size_t column = 1; column < widths.size() && column <= 8; ++column)
        sum += widths[column];
    return (clientWidth - sum - 9 - 18) / 2;
}

DicomEditorModel::DicomEditorModel(std::string filePath, MessageSink& messages)
    : m_filePath(std::move(filePath)), m_messages(messages), m_dicom(m_filePath, this)
{
    m_status[0] = FileSizeText(openedFileSize(m_filePath));
}

DicomEditorModel::~DicomEditorModel()
{
    ForgetJobWindow(this);
}

std::string DicomEditorModel::XmlPath()
{
    return ConfFile->ToAbsolutePath(ConfFile->GetTemporaryFolder()) + "dicomfile.xml";
}

bool DicomEditorModel::LoadFile(bool full)
{
    const std::string xml = XmlPath();
    m_dicom.ConvertToXml(xml);
    std::string error;
    auto elements = ReadDicomXmlElements(xml, error);
    if (!elements || elements->empty())
        return false;
    std::vector<DicomEditorRow> rows;
    for (size_t n = 0; n < elements->size(); ++n) {
        const DicomXmlElement& e = (*elements)[n];
        if (!full && !e.items.empty())
            continue;
        DicomEditorRow& row = rows.emplace_back();
        row.number = std::to_string(n);
        row.group = UpperCase(TagGroup(e.tag));
        row.element = UpperCase(TagElement(e.tag));
        row.name = e.name;
        row.value = e.value;
        row.vr = e.vr;
        row.vm = e.vm;
        row.length = e.len;
        row.items = e.items;
    }
    m_rows = std::move(rows);
    m_status[1] = "Rows: " + std::to_string(m_rows.size() + 1);
    return true;
}

bool DicomEditorModel::Reload()
{
    m_rows.clear();
    m_status[1] = "Rows: 1";
    return LoadFile(true);
}

std::string DicomEditorModel::GetTagValue(std::string_view group, std::string_view element) const
{
    for (const DicomEditorRow& row : m_rows)
        if (row.TopLevel() && row.group == group && row.element == element)
            return row.value;
    return {};
}

static bool isTag(const DicomEditorRow& row, DicomTag tag)
{
    return row.group == GroupText(tag) && row.element == ElementText(tag);
}

void DicomEditorModel::ScanHeaderTags() const
{
    for (const DicomEditorRow& row : m_rows) {
        if (isTag(row, tags::Modality)) {
            SendMessageToMain(WM_HEADER_MODALITY);
        } else if (isTag(row, tags::RegionSpatialFormat)) {
            int32_t format = 0;
            if (!TryParseInt32(row.value, format))
                throw ConversionError::notInteger(row.value);
            SendMessageToMain(WM_HEADER_US_REGION, format);
        }
    }
}

std::string DicomEditorModel::characterSet() const
{
    for (const DicomEditorRow& row : m_rows)
        if (row.TopLevel() && !row.hidden && isTag(row, tags::SpecificCharacterSet))
            return row.value;
    return {};
}

std::optional<std::string> DicomEditorModel::encoded(const std::string& value) const
{
    const std::string set = characterSet();
    std::optional<std::string> bytes = EncodeDicomText(value, set);
    if (!bytes)
        m_messages.error(ConfFile->LangText(kTextCharacterSet) + " (" + (set.empty() ? "ASCII" : set) +
                         "): " + value);
    return bytes;
}

bool DicomEditorModel::refuseLocked(const DicomEditorRow& row) const
{
    if (!row.Locked())
        return false;
    m_messages.warning(ConfFile->LangText(kTextLocked) + " (" + row.group + "," + row.element + ")");
    return true;
}

bool DicomEditorModel::SetValue(int row, const std::string& value)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || m_rows[row].hidden)
        return false;
    DicomEditorRow& r = m_rows[row];
    if (refuseLocked(r))
        return false;
    std::optional<std::string> bytes = encoded(value);
    if (!bytes)
        return false;
    r.value = value;
    r.length = evenLength(bytes->size());
    if (r.state != EditorRowState::Inserted)
        r.state = EditorRowState::Changed;
    return true;
}

bool DicomEditorModel::DeleteRow(int row)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || m_rows[row].hidden)
        return false;
    if (refuseLocked(m_rows[row]))
        return false;
    // An inserted element is not in the file yet: erasing it by its tag would erase an element of the same tag
    // that is.
    if (m_rows[row].state == EditorRowState::Inserted)
        m_rows.erase(m_rows.begin() + row);
    else
        m_rows[row].hidden = true;
    return true;
}

int DicomEditorModel::InsertPosition(std::string_view group, std::string_view element) const
{
    const std::string key = UpperCase(group) + UpperCase(element);
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].TopLevel() && m_rows[i].group + m_rows[i].element > key)
            return static_cast<int>(i);
    return static_cast<int>(m_rows.size());
}

int DicomEditorModel::InsertFromDictionary(const DictionaryPick& pick)
{
    if (pick.Empty() || !isHexTag(pick.group) || !isHexTag(pick.element))
        return -1;
    DicomEditorRow row;
    row.group = UpperCase(pick.group);
    row.element = UpperCase(pick.element);
    row.name = pick.name;
    row.value = pick.value;
    row.vr = pick.vr;
    row.vm = pick.vm;
    row.state = EditorRowState::Inserted;
    if (refuseLocked(row))
        return -1;
    std::optional<std::string> bytes = encoded(pick.value);
    if (!bytes)
        return -1;
    row.length = std::to_string(bytes->size());
    const int at = InsertPosition(row.group, row.element);
    m_rows.insert(m_rows.begin() + at, std::move(row));
    return at;
}

bool DicomEditorModel::SaveChanges(std::vector<DicomChange>& changes, int& refusedRow) const
{
    changes.clear();
    const std::string set = characterSet();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const DicomEditorRow& row = m_rows[i];
        if (row.hidden) {
            changes.push_back({DicomChange::Kind::Erase, row.TagPath(), {}});
            continue;
        }
        if (row.state == EditorRowState::Loaded)
            continue;
        std::optional<std::string> bytes = EncodeDicomText(row.value, set);
        if (!bytes) {
            refusedRow = static_cast<int>(i);
            return false;
        }
        changes.push_back({row.state == EditorRowState::Inserted ? DicomChange::Kind::Insert : DicomChange::Kind::Modify,
            row.TagPath(), *bytes});
    }
    return true;
}

bool DicomEditorModel::startJob(const std::vector<DicomChange>& changes)
{
    if (m_busy || changes.empty())
        return false;
    JobRun run;
    for (const CommandLine& command : m_dicom.ChangeCommands(changes))
        run.commandLines.push_back(QuoteCommandLine(command));
    m_dicom.RunChanges(changes);
    m_lastRun = std::move(run);
    m_busy = true;
    return true;
}

bool DicomEditorModel::Save()
{
    if (m_busy)
        return false;
    std::vector<DicomChange> changes;
    int refused = -1;
    if (!SaveChanges(changes, refused)) {
        encoded(m_rows[refused].value); // tells the user
        return false;
    }
    return startJob(changes);
}

std::vector<DicomChange> DicomEditorModel::AnonymizeChanges(int item)
{
    using Kind = DicomChange::Kind;
    switch (item) {
    case 1: return {{Kind::Modify, TagText(tags::PatientName), ""}};
    case 2: return {{Kind::Modify, TagText(tags::StudyDescription), ""}, {Kind::Modify, TagText(tags::StudyId), ""}};
    case 3: return {{Kind::Modify, TagText(tags::ReferringPhysicianName), ""}};
    default: return {};
    }
}

bool DicomEditorModel::Anonymize(int item)
{
    return startJob(AnonymizeChanges(item));
}

bool DicomEditorModel::SaveHeader(const std::string& textFile)
{
    uint32_t code = 1;
    try {
        code = m_dicom.DumpToText(textFile);
    } catch (const std::exception&) {
        code = 1; // the file could not be written
    }
    std::error_code ec;
    if (code == 0 && std::filesystem::is_regular_file(textFile, ec)) {
        m_status[2] = ConfFile->LangText(kTextHeaderSaved);
        return true;
    }
    m_status[2].clear();
    m_messages.error(ConfFile->LangText(kTextHeaderNotSaved) + " " + textFile);
    return false;
}

std::string DicomEditorModel::StatusText(int panel) const
{
    return panel >= 0 && panel < 3 ? m_status[panel] : std::string();
}

intptr_t DicomEditorModel::handleMessage(WindowMessage msg, intptr_t, intptr_t lParam)
{
    if (msg != WM_JOB_FINISHED || lParam != akDcmodify)
        return 0;
    m_busy = false;
    if (const auto& job = m_dicom.Thread())
        m_lastRun.exitCodes = job->ExitCodes();
    m_lastRun.exitCodes.resize(m_lastRun.commandLines.size(), -1);
    if (JobFinished)
        JobFinished();
    return 0;
}
