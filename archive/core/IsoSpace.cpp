#include "archive/core/IsoSpace.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr int64_t kSector = TIsoSpace::kSector;
// The longest record genisoimage writes, and the room it leaves a record's Rock Ridge entries before it moves
// the name into a continuation area.
constexpr int kLargestRecord = 255;
constexpr int kRockRidgeLimit = 226;
// RR, PX and TF, and NM without the name.
constexpr int kRockRidgeFixed = 5 + 36 + 26 + 5;
// "." and ".." of a directory: with Rock Ridge (the root's "." also carries SP and CE), and in the Joliet tree.
constexpr int kDotRecords = 139;
constexpr int kJolietDotRecord = 34;
// The system area, the primary volume descriptor, the terminator, genisoimage's version descriptor, the
// padding at the end and the root's continuation area (Rock Ridge's ER entry).
constexpr int64_t kFixedSectors = 16 + 1 + 1 + 1 + 150 + 1;
// What -udf adds besides the directories' and files' entries: its volume structures and anchors.
constexpr int64_t kUdfFixedSectors = 241;

int64_t sectorsOf(int64_t bytes)
{
    return (bytes + kSector - 1) / kSector;
}

// The sectors of a directory's records: a record never crosses a sector, so each sector but the last holds
// more than a sector less the largest record.
int64_t recordSectors(int64_t bytes, int largest)
{
    return bytes / (kSector + 1 - largest) + 1;
}

bool isAscii(const std::string& name)
{
    return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The length of the ISO 9660 name genisoimage makes of a name (with ";1" for a file below level 4).
int isoNameLength(int length, int level, bool directory)
{
    if (level == 4)
        return std::min(length, 207);
    if (level == 1)
        return directory ? 8 : 14;
    return directory ? std::min(length, 31) : std::min(length + 2, 33);
}

int evenPadding(int nameLength)
{
    return nameLength % 2 == 0 ? 1 : 0;
}

int jolietNameLength(int length, bool longNames)
{
    return std::min(length, longNames ? 103 : 64);
}

} // namespace

TIsoSpace::TIsoSpace(TIsoLayout layout) : m_layout(layout)
{
    m_layout.IsoLevel = std::clamp(m_layout.IsoLevel, 1, 4);
    folder("");
}

TIsoSpace::Directory& TIsoSpace::folder(const std::string& path)
{
    auto found = m_directories.find(path);
    if (found != m_directories.end())
        return found->second;
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!path.empty())
        addEntry(folder(slash == std::string::npos ? std::string() : path.substr(0, slash)), name, true);
    Directory& made = m_directories[path];
    made.name = name;
    made.isoBytes = 2 * kDotRecords;
    made.isoLargest = kDotRecords;
    made.jolietBytes = 2 * kJolietDotRecord;
    made.jolietLargest = kJolietDotRecord;
    made.udfIdentifiers = 40;
    return made;
}

void TIsoSpace::addEntry(Directory& parent, const std::string& name, bool directory)
{
    const int length = static_cast<int>(name.size());
    // The record with its Rock Ridge entries. genisoimage decides on a continuation area as if the ISO name had
    // the longest length of its level (level 4: its own), and then fills the record.
    const int iso = isoNameLength(length, m_layout.IsoLevel, directory);
    const int base = 33 + iso + evenPadding(iso);
    const int rockRidge = kRockRidgeFixed + length;
    const int reserved = m_layout.IsoLevel == 4 ? iso : std::max(iso, 37);
    int record = base + rockRidge;
    if (33 + reserved + evenPadding(reserved) + rockRidge > kRockRidgeLimit) {
        const int nameEntry = 5 + length;
        const int moved = std::max(base + rockRidge - nameEntry + 28 - kLargestRecord, 0) + nameEntry + 8;
        parent.continuation += moved;
        record = kLargestRecord;
    }
    parent.isoBytes += record;
    parent.isoLargest = std::max(parent.isoLargest, record);
    if (m_layout.Joliet) {
        const int joliet = 34 + 2 * jolietNameLength(length, m_layout.JolietLongNames) + 4;
        parent.jolietBytes += joliet;
        parent.jolietLargest = std::max(parent.jolietLargest, joliet);
    }
    if (m_layout.Udf)
        parent.udfIdentifiers += (38 + 1 + (isAscii(name) ? 1 : 2) * length + 3) / 4 * 4;
}

void TIsoSpace::AddFile(const std::string& discPath, int64_t bytes)
{
    std::string path = discPath;
    while (!path.empty() && path.front() == '/')
        path.erase(0, 1);
    size_t slash = path.rfind('/');
    Directory& parent = folder(slash == std::string::npos ? std::string() : path.substr(0, slash));
    addEntry(parent, slash == std::string::npos ? path : path.substr(slash + 1), false);
    ++m_entries;
    m_dataSectors += sectorsOf(std::max<int64_t>(bytes, 0));
}

void TIsoSpace::AddFolder(const std::string& discPath, const std::string& source)
{
    std::string top = discPath;
    while (!top.empty() && top.back() == '/')
        top.pop_back();
    while (!top.empty() && top.front() == '/')
        top.erase(0, 1);
    folder(top);
    std::error_code ec;
    const fs::path base = fs::canonical(source, ec);
    if (ec)
        return;
    for (fs::recursive_directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string inside = (top.empty() ? "" : top + "/") + it->path().lexically_relative(base).string();
        std::error_code sizeError;
        if (it->is_directory(sizeError)) {
            folder(inside);
            continue;
        }
        auto size = it->file_size(sizeError);
        AddFile(inside, sizeError ? 0 : static_cast<int64_t>(size));
    }
}

int64_t TIsoSpace::Bytes() const
{
    int64_t sectors = kFixedSectors + m_dataSectors;
    int64_t pathTable = 0, jolietPathTable = 0;
    for (const auto& [path, d] : m_directories) {
        const int length = static_cast<int>(d.name.size());
        const int iso = path.empty() ? 1 : isoNameLength(length, m_layout.IsoLevel, true);
        pathTable += 8 + iso + iso % 2;
        sectors += recordSectors(d.isoBytes, d.isoLargest);
        if (d.continuation > 0)
            sectors += recordSectors(d.continuation, kLargestRecord);
        if (m_layout.Joliet) {
            jolietPathTable += 8 + 2 * (path.empty() ? 1 : jolietNameLength(length, m_layout.JolietLongNames));
            sectors += recordSectors(d.jolietBytes, d.jolietLargest);
        }
        if (m_layout.Udf)
            sectors += 1 + sectorsOf(d.udfIdentifiers);
    }
    // The path table in both byte orders, each with its optional copy.
    sectors += 4 * sectorsOf(pathTable);
    if (m_layout.IsoLevel == 4)
        sectors += 1; // the enhanced volume descriptor
    if (m_layout.Joliet)
        sectors += 1 + 4 * sectorsOf(jolietPathTable);
    if (m_layout.Udf)
        sectors += kUdfFixedSectors + m_entries;
    return sectors * kSector;
}
