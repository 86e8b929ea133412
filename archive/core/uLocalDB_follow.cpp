// The archive follows the files it holds: an archived file changed in place has its attribute rows read again.
#include "archive/core/uLocalDB.h"

#include "archive/core/DicomXml.h"
#include "frame/core/TemporaryFolder.h"
#include "frame/core/uDicomObject.h"
#include "frame/core/uFunctions.h"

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
    std::optional<std::vector<DicomXmlElement>> elements;
    try {
        if (header.ConvertToXml(xml) == 0)
            elements = ReadDicomXmlElements(xml, error);
        else
            error = "dcm2xml: " + (header.LastLine().empty() ? filePath : header.LastLine());
    } catch (...) {
        ::unlink(xml.c_str());
        throw;
    }
    ::unlink(xml.c_str());
    if (!elements || elements->empty()) {
        return error.empty() ? filePath + ": no header element" : error;
    }
    SqliteTransaction transaction(m_db);
    m_db.prepare("DELETE FROM tbl_iod_attribute WHERE id_iod = ?").bind(1, *imageId).run();
    for (const DicomXmlElement& e : *elements)
        AddAttribute(*imageId, e.tag, e.vr, e.vm, e.len, e.name, e.value);
    transaction.commit();
    changed();
    return {};
}
