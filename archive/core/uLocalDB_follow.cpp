// The archive follows the files it holds: an archived file changed in place has its attribute rows read again.
#include "archive/core/uLocalDB.h"

#include "archive/core/DicomXml.h"
#include "archive/core/HeaderRead.h"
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
    const std::string xmlPath = NewTemporaryFile("archived", ".xml");
    // The XML goes once read (the reads delete it themselves when no read of it was taken).
    struct Gone {
        const std::string& path;
        ~Gone() { ::unlink(path.c_str()); }
    } gone{xmlPath};
    TDicomObject header(filePath, nullptr);
    // Read as the import reads: a header of more elements than the archive takes is refused before dcm2xml runs.
    XmlConversion conversion = TDicomObject::XmlConversionOf(filePath, xmlPath);
    conversion.maxElements = kArchiveMaxElements;
    HeaderReads reads({std::move(conversion)}, 1);
    const HeaderRead& read = reads.Take(0, nullptr, {});
    header.AdoptXmlConversion(read.conversion);
    const HeaderReadOutcome outcome = read.Outcome();
    const std::string most = std::to_string(kArchiveMaxElements);
    switch (outcome.end) {
    case HeaderReadEnd::Read:
        break;
    case HeaderReadEnd::Cancelled: // no one cancels this read; told as the XML's read would tell it
        return DicomXmlProblemText(DicomXmlProblem::Stopped);
    case HeaderReadEnd::TooManyElements:
        return UiText(10111, "its header holds %1 elements, more than the %2 the archive takes.",
            {std::to_string(outcome.count), most});
    case HeaderReadEnd::MoreElementsThan:
        return UiText(10112, "its header holds more than %1 elements, more than the %2 the archive takes.",
            {std::to_string(outcome.count), most});
    case HeaderReadEnd::ConversionFailed:
        return "dcm2xml: " + (header.LastLine().empty() ? filePath : header.LastLine());
    case HeaderReadEnd::XmlUnread:
        return read.xml.problem == DicomXmlProblem::None
                   ? filePath + ": " + UiText(1526, "dcm2xml listed no element")
                   : DicomXmlProblemText(read.xml);
    }
    SqliteTransaction transaction(m_db);
    m_db.prepare("DELETE FROM tbl_iod_attribute WHERE id_iod = ?").bind(1, *imageId).run();
    for (size_t i = 0; i < read.xml.entries.size(); ++i) {
        const DicomXmlElement e = read.xml.entries.at(i);
        AddAttribute(*imageId, e.tag, e.vr, e.vm, e.len, e.name, e.value);
    }
    transaction.commit();
    changed();
    return {};
}
