// kx_bench_search FOLDER FILE COUNT
// Fills the archive of the program folder FOLDER with COUNT images, each holding the header rows of FILE (as
// dcm2xml lists them) with a patient name and a modality of its own, then times TLocalDB::Search with a "~"
// filter on the patient's name and a "=" filter on the modality, best of five. Goal: under 1 s.
#include "archive/core/DicomXml.h"
#include "archive/core/uLocalDB.h"
#include "frame/core/LogFile.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uDicomObject.h"
#include "frame/core/uFunctions.h"
#include "imagefiles/DicomTags.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

using Clock = std::chrono::steady_clock;

int main(int argc, char** argv)
{
    // Exactly three arguments are required: the program folder, the DICOM file and the image
    // count.
    if (argc != 4) {
        std::fprintf(stderr, "usage: kx_bench_search FOLDER FILE COUNT\n");
        return 2;
    }
    AppFolder = AddTrailingBackslash(argv[1]);
    TConfFile conf(AppFolder);
    ConfFile = &conf;
    // conf supplies the images folder for the archive opened further down, so ConfFile has to
    // point at it first.
    LogFile::instance().start(AppFolder + "kx_bench_search.log", "kx_bench_search", "bench");
    const int count = std::stoi(argv[3]);

    TDicomObject dicom(argv[2], nullptr);
    std::string error;
    // A conversion that fails skips the XML read, so elements stays empty and the program exits
    // with code 1.
    auto elements = dicom.ConvertToXml() == 0 ? ReadDicomXmlElements(dicom.XmlFileName(), error) : std::nullopt;
    if (!elements || elements->empty()) {
        std::fprintf(stderr, "no header: %s\n", error.c_str());
        return 1;
    }
    {
        // Inside this block the rows are written straight through SQLite, and the block closes the
        // connection before TLocalDB opens the same file.
        SqliteDb db(AppFolder + "KX_Viewer.s3db");
        // All COUNT images and their attribute rows go in under one transaction, which is
        // committed once at the end.
        SqliteTransaction transaction(db);
        SqliteStatement image = db.prepare("INSERT INTO tbl_iod (name, date_ins) VALUES (?, '')");
        SqliteStatement row = db.prepare("INSERT INTO tbl_iod_attribute "
            "(group_number, element_number, vr, vm, len, name, value, id_iod) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        static const char* const kModalities[] = {"CT", "MR", "US", "CR", "XA"};
        for (int i = 0; i < count; ++i) {
            image.reset();
            image.bind(1, "img" + std::to_string(i)).run();
            const int64_t id = db.lastInsertRowId();
            for (const DicomXmlElement& e : *elements) {
                std::string value = e.value;
                // Every hundredth image (i = 0, 100, 200, ...) is named Rossi^i. Since 100 is a
                // multiple of 5, each of those images also gets "CT", so both filters select the
                // same images. With a COUNT of 1000, that is 10 images.
                if (e.tag == TagText(tags::PatientName))
                    value = (i % 100 == 0 ? "Rossi^" : "Patient^") + std::to_string(i);
                else if (e.tag == TagText(tags::Modality))
                    value = kModalities[i % 5];
                row.reset();
                row.bind(1, TagGroup(e.tag)).bind(2, TagElement(e.tag)).bind(3, e.vr).bind(4, e.vm).bind(5, e.len);
                row.bind(6, e.name).bind(7, value).bind(8, id).run();
            }
        }
        transaction.commit();
    }
    TLocalDB archive(conf.GetLocalDbImagesFolder(), "KX_Viewer.s3db");
    // Starting this high means the first run always replaces it.
    double best = 1e9;
    int32_t hits = 0;
    for (int run = 0; run < 5; ++run) {
        // The filters are set up afresh before each run, so every timed Search gets the same two
        // filters.
        archive.ClearFilters();
        archive.AddFilter(GroupText(tags::PatientName), ElementText(tags::PatientName), "~", "rossi");
        archive.AddFilter(GroupText(tags::Modality), ElementText(tags::Modality), "=", "CT");
        const Clock::time_point start = Clock::now();
        // Only the Search call is timed, and hits keeps the count from the last run.
        hits = archive.Search();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    LogFile::instance().stop();
    std::printf("images: %d, attribute rows per image: %zu, hits: %d\n", count, elements->size(), hits);
    std::printf("search with two filters: %.3f s (goal: under 1 s)\n", best);
    return 0;
}
