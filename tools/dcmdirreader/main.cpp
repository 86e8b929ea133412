// dcmdirreader DICOMDIR XML
//
// Writes the patients, studies, series, images and structured reports of a DICOMDIR as XML in UTF-8:
//
//   <dicomdir>
//     <patient id="1" patient_name="Doe^John" patient_id="0001">
//       <study id="1" date="20240102" time="101500" description="...">
//         <series id="1" modality="CT" series_number="2">
//           <image id="1" image_number="1">SUB/IM0002</image>
//           <structuredreport id="2" instance_number="1">SR0001</structuredreport>
//
// The records are found by following their offsets from the root, so the transfer syntax and the order of the
// records in the file do not matter. Inactive records are passed over with what lies below them, and so is a
// record of another type than its level holds (a series holds IMAGE and SR DOCUMENT records) and a record
// reached a second time (links that run in a circle). An id is the record's number among the records written
// beside it, from 1; an image's number is its number among the images of its series, from 1; a report's
// instance number is its record's Instance Number. The texts (PN, LO, SH, ST, LT, UT, UC) are decoded from the
// record's Specific Character Set as every header text of the program is (RecordText): without a set as ISO
// 8859-1, a byte the set does not decode as '?'; the other values (codes, dates, numbers, file IDs) are in the
// default repertoire in every set and are read as they stand. The text of an image or report is its Referenced
// File ID, the values joined by '/'; a record whose file ID is empty or absolute, or has an empty, "." or ".."
// part is left out.
//
// What cannot be followed is told on standard error, one line each, "W: [KIND] " and the English: "[file-id]"
// a file ID left out (quoted, as read), "[link-back]" a link to a record already reached, "[link-outside]" a link
// to where no record begins.
//
// Exit codes: 0 the XML is written; 1 a wrong command line; 2 the file cannot be read (dcmdata's exceptions on
// damaged files included) or is not a DICOMDIR (no XML is written); 3 the XML cannot be written (no file is
// left). Messages go to standard error.
#include "archive/core/DicomdirFileId.h"
#include "imagefiles/HeaderFields.h"
#include "tools/dcmdirreader/DicomdirText.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/dcmdata/dcdirrec.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/oflog/oflog.h>

#include <libxml/xmlwriter.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct WriteFailed : std::runtime_error {
    WriteFailed() : std::runtime_error("the XML cannot be written") {}
};

// One level of the hierarchy: the record types it holds and the element each becomes.
struct RecordKind {
    const char* recordType;
    const char* element;
};

class DicomdirWriter {
public:
    DicomdirWriter(DcmSequenceOfItems& records, xmlTextWriterPtr xml) : m_xml(xml)
    {
        // One walk along the list: getItem(i) would walk it from its start for every record.
        for (DcmObject* item = records.nextInContainer(nullptr); item; item = records.nextInContainer(item))
            if (auto* record = dynamic_cast<DcmDirectoryRecord*>(item))
                m_byOffset.emplace(record->getFileOffset(), record);
    }

    void writePatients(Uint32 first)
    {
        int id = 0;
        for (DcmDirectoryRecord* patient : chain(first, 0, {{"PATIENT", "patient"}})) {
            start("patient", ++id);
            const std::string set = characterSet(*patient);
            attribute("patient_name", text(*patient, DCM_PatientName, set));
            attribute("patient_id", text(*patient, DCM_PatientID, set));
            writeStudies(*patient);
            end();
        }
    }

private:
    void writeStudies(DcmDirectoryRecord& patient)
    {
        int id = 0;
        for (DcmDirectoryRecord* study : chain(lowerLevel(patient), patient.getFileOffset(), {{"STUDY", "study"}})) {
            start("study", ++id);
            const std::string set = characterSet(*study);
            attribute("date", text(*study, DCM_StudyDate, set));
            attribute("time", text(*study, DCM_StudyTime, set));
            attribute("description", text(*study, DCM_StudyDescription, set));
            writeSeries(*study);
            end();
        }
    }

    void writeSeries(DcmDirectoryRecord& study)
    {
        int id = 0;
        for (DcmDirectoryRecord* series : chain(lowerLevel(study), study.getFileOffset(), {{"SERIES", "series"}})) {
            start("series", ++id);
            const std::string set = characterSet(*series);
            attribute("modality", text(*series, DCM_Modality, set));
            attribute("series_number", text(*series, DCM_SeriesNumber, set));
            writeFiles(*series);
            end();
        }
    }

    void writeFiles(DcmDirectoryRecord& series)
    {
        int id = 0, images = 0;
        for (DcmDirectoryRecord* record :
             chain(lowerLevel(series), series.getFileOffset(), {{"IMAGE", "image"}, {"SR DOCUMENT", "structuredreport"}})) {
            const std::string set = characterSet(*record);
            std::string path = FileIdPath(text(*record, DCM_ReferencedFileID, set));
            if (!IsSafeRelativePath(path)) {
                std::fprintf(stderr, "W: [file-id] \"%s\": the file ID of the record at offset %u is left out\n",
                             path.c_str(), record->getFileOffset());
                continue;
            }
            bool image = recordType(*record) == "IMAGE";
            start(image ? "image" : "structuredreport", ++id);
            // Images are numbered by their place in the series, from 1, the same in every DICOMDIR: the Instance
            // Numbers of the files start at 0 or 1 by their maker, or are missing, or invented by dcmmkdir
            // across the whole DICOMDIR.
            if (image)
                attribute("image_number", std::to_string(++images));
            else
                attribute("instance_number", text(*record, DCM_InstanceNumber, set));
            check(xmlTextWriterWriteString(m_xml, BAD_CAST path.c_str()));
            end();
        }
    }

    // The active records of `kinds` of the sibling chain that begins at `first`, in chain order. `owner` is the
    // offset of the record whose lower level the chain is, 0 for the root. The chain ends at a link that leads
    // to no record, or to a record already reached.
    std::vector<DcmDirectoryRecord*> chain(Uint32 first, Uint32 owner, std::initializer_list<RecordKind> kinds)
    {
        std::vector<DcmDirectoryRecord*> records;
        Uint32 from = owner;
        for (Uint32 offset = first; offset != 0;) {
            auto found = m_byOffset.find(offset);
            if (found == m_byOffset.end()) {
                std::fprintf(stderr, "W: [link-outside] %s leads to offset %u, where no directory record begins\n",
                             linkOf(from, owner).c_str(), offset);
                break;
            }
            DcmDirectoryRecord* record = found->second;
            if (!m_visited.insert(offset).second) {
                std::fprintf(stderr, "W: [link-back] %s leads back to the directory record at offset %u\n",
                             linkOf(from, owner).c_str(), offset);
                break;
            }
            Uint16 inUse = 0xFFFF;
            record->findAndGetUint16(DCM_RecordInUseFlag, inUse);
            std::string type = recordType(*record);
            bool wanted = false;
            for (const RecordKind& kind : kinds)
                wanted = wanted || type == kind.recordType;
            if (inUse != 0 && wanted)
                records.push_back(record);
            from = offset;
            offset = 0;
            record->findAndGetUint32(DCM_OffsetOfTheNextDirectoryRecord, offset);
        }
        return records;
    }

    // Which link led from `from`: the root's first record, a record's lower level, or its next record.
    static std::string linkOf(Uint32 from, Uint32 owner)
    {
        if (from == 0)
            return "the link to the first directory record";
        return std::string(from == owner ? "the lower-level link" : "the next-record link") +
               " of the directory record at offset " + std::to_string(from);
    }

    static Uint32 lowerLevel(DcmDirectoryRecord& record)
    {
        Uint32 offset = 0;
        record.findAndGetUint32(DCM_OffsetOfReferencedLowerLevelDirectoryEntity, offset);
        return offset;
    }

    static std::string value(DcmElement& element)
    {
        OFString text;
        element.getOFStringArray(text);
        return std::string(text.c_str(), text.length());
    }

    static std::string value(DcmItem& record, const DcmTagKey& key)
    {
        DcmElement* element = nullptr;
        if (record.findAndGetElement(key, element).bad() || !element)
            return {};
        return value(*element);
    }

    // The record's Specific Character Set, read once for all its values.
    static std::string characterSet(DcmItem& record) { return value(record, DCM_SpecificCharacterSet); }

    static std::string recordType(DcmItem& record)
    {
        return std::string(TrimBlanks(value(record, DCM_DirectoryRecordType)));
    }

    // A value in UTF-8. Only the texts (names, descriptions) are in the record's Specific Character Set
    // (`characterSet`); codes, dates, times, numbers, UIDs and file IDs are in the default repertoire whatever the
    // set, and so is the backslash between their values, which a set such as ISO_IR 13 reads otherwise in its texts.
    static std::string text(DcmItem& record, const DcmTagKey& key, std::string_view characterSet)
    {
        DcmElement* element = nullptr;
        if (record.findAndGetElement(key, element).bad() || !element)
            return {};
        return RecordText(value(*element), IsTextVr(element->ident()) ? characterSet : std::string_view());
    }

    static bool IsTextVr(DcmEVR vr)
    {
        switch (vr) {
        case EVR_PN: case EVR_LO: case EVR_SH: case EVR_ST: case EVR_LT: case EVR_UT: case EVR_UC:
            return true;
        default:
            return false;
        }
    }

    void start(const char* element, int id)
    {
        check(xmlTextWriterStartElement(m_xml, BAD_CAST element));
        attribute("id", std::to_string(id));
    }

    void attribute(const char* name, const std::string& text)
    {
        check(xmlTextWriterWriteAttribute(m_xml, BAD_CAST name, BAD_CAST text.c_str()));
    }

    void end() { check(xmlTextWriterEndElement(m_xml)); }

    static void check(int result)
    {
        if (result < 0)
            throw WriteFailed();
    }

    xmlTextWriterPtr m_xml;
    std::map<Uint32, DcmDirectoryRecord*> m_byOffset;
    std::set<Uint32> m_visited;
};

struct WriterFree {
    void operator()(xmlTextWriter* w) const { xmlFreeTextWriter(w); }
};

int writeXml(DcmDataset& dataset, DcmSequenceOfItems& records, const std::string& xmlPath)
{
    Uint32 first = 0;
    dataset.findAndGetUint32(DCM_OffsetOfTheFirstDirectoryRecordOfTheRootDirectoryEntity, first);
    try {
        std::unique_ptr<xmlTextWriter, WriterFree> xml(xmlNewTextWriterFilename(xmlPath.c_str(), 0));
        if (!xml)
            throw WriteFailed();
        xmlTextWriterSetIndent(xml.get(), 1);
        if (xmlTextWriterStartDocument(xml.get(), nullptr, "UTF-8", nullptr) < 0
            || xmlTextWriterStartElement(xml.get(), BAD_CAST "dicomdir") < 0)
            throw WriteFailed();
        DicomdirWriter(records, xml.get()).writePatients(first);
        if (xmlTextWriterEndDocument(xml.get()) < 0)
            throw WriteFailed();
        xml.reset(); // closes the file, flushing what is left
        return 0;
    } catch (const WriteFailed&) {
        std::fprintf(stderr, "E: cannot write %s\n", xmlPath.c_str());
        ::unlink(xmlPath.c_str());
        return 3;
    }
}

int read(const std::string& dicomdir, const std::string& xmlPath)
{
    OFLog::configure(OFLogger::ERROR_LOG_LEVEL);
    if (!dcmDataDict.isDictionaryLoaded()) {
        std::fprintf(stderr, "E: no DICOM data dictionary loaded\n");
        return 2;
    }
    DcmFileFormat file;
    OFCondition read = file.loadFile(dicomdir.c_str());
    if (read.bad()) {
        std::fprintf(stderr, "E: %s: not a DICOM file (%s)\n", dicomdir.c_str(), read.text());
        return 2;
    }
    OFString sopClass;
    bool otherClass = file.getMetaInfo()->findAndGetOFString(DCM_MediaStorageSOPClassUID, sopClass).good()
                      && sopClass != UID_MediaStorageDirectoryStorage;
    DcmSequenceOfItems* records = nullptr;
    if (otherClass || file.getDataset()->findAndGetSequence(DCM_DirectoryRecordSequence, records).bad() || !records) {
        std::fprintf(stderr, "E: %s: not a DICOMDIR\n", dicomdir.c_str());
        return 2;
    }
    xmlInitParser();
    return writeXml(*file.getDataset(), *records, xmlPath);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: dcmdirreader DICOMDIR XML\n");
        return 1;
    }
    const std::string dicomdir = argv[1], xmlPath = argv[2];
    // dcmdata throws on some damaged files (a corrupt length read past its element): such a file cannot be read.
    try {
        return read(dicomdir, xmlPath);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "E: %s: cannot be read (%s)\n", dicomdir.c_str(), e.what());
    } catch (...) {
        std::fprintf(stderr, "E: %s: cannot be read\n", dicomdir.c_str());
    }
    ::unlink(xmlPath.c_str());
    // dcmdata leaves what it had read when it threw unfreed: the program ends at once, without the clean-up
    // (and the leak check of a sanitized build) of a normal exit.
    std::fflush(nullptr);
    std::_Exit(2);
}
