// The archive follows the files it holds: an archived file changed in place has its attribute rows read again.
#include "archive/core/uLocalDB.h"

#include "archive/core/DicomXml.h"
#include "frame/core/TemporaryFolder.h"
#include "frame/core/uDicomObject.h"
#include "frame/core/uFunctions.h"
#include "platform/UiText.h"

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

std::string TLocalDB::ReadArchivedHeaderAgain(const std::string& filePath)
{
    std::error_code ec;
    const fs::path file(filePath);
    if (!fs::equivalent(file.parent_path(), GetImagesFolderPath(), ec) || !fs::is_regular_file(file, ec))
        return {}; // not a file of the archive, or one deleted since: nothing to read
    const std::optional<int32_t> imageId = findImageByName(file.filename().string());
    if (!imageId)
        return {};
    const std::string xml = NewTemporaryFile("archived", ".xml");
    TDicomObject header(filePath, nullptr);
    std::string error;
    DicomXmlRead read;
    try {
        if (header.ConvertToXml(xml) == 0) {
            read = ReadDicomXml(xml, {.maxEntries = kArchiveMaxElements});
            error = DicomXmlProblemText(read);
        } else {
            error = "dcm2xml: " + (header.LastLine().empty() ? filePath : header.LastLine());
        }
    } catch (...) {
        ::unlink(xml.c_str());
        throw;
    }
    ::unlink(xml.c_str());
    if (!error.empty() || read.entries.empty())
        return error.empty() ? filePath + ": " + UiText(1526, "dcm2xml listed no element") : error;
    SqliteTransaction transaction(m_db);
    m_db.prepare("DELETE FROM tbl_iod_attribute WHERE id_iod = ?").bind(1, *imageId).run();
    for (size_t i = 0; i < read.entries.size(); ++i) {
        const DicomXmlElement e = read.entries.at(i);
        AddAttribute(*imageId, e.tag, e.vr, e.vm, e.len, e.name, e.value);
    }
    transaction.commit();
    changed();
    return {};
}
