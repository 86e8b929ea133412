#pragma once
// The room an ISO image takes, counted before it is built: what genisoimage writes for a set of files with Rock
// Ridge, and with Joliet and UDF when asked, in 2048-byte sectors. The system area, the volume descriptors, the
// path tables, every directory's records (with the Rock Ridge entries and their continuation areas, records
// never crossing a sector), each file's data rounded up to whole sectors and the 150 sectors of padding at the
// end. The count is never below what genisoimage makes of the same files and options, and a little above it
// where records of long names leave room unused.
#include <cstdint>
#include <map>
#include <string>

struct TIsoLayout {
    int IsoLevel = 1; // 1..4
    bool Joliet = false;
    bool JolietLongNames = false;
    bool Udf = false;
};

class TIsoSpace {
public:
    static constexpr int64_t kSector = 2048;

    explicit TIsoSpace(TIsoLayout layout);

    // A file of `bytes` bytes at `discPath` ("/name", "/bin/lib/name"); the folders on its way are made. A second
    // name of a file already counted comes with 0 bytes: genisoimage stores the data once, under each name.
    void AddFile(const std::string& discPath, int64_t bytes);
    // A folder at `discPath` and, below it, every file and folder below `folder` on disk (links followed).
    void AddFolder(const std::string& discPath, const std::string& folder);
    // The image's size in bytes. A copy costs no more than the folders: a medium being filled is tried on one.
    int64_t Bytes() const;

private:
    // The records of one directory in each tree.
    struct Directory {
        std::string name;        // its own name ("" for the root)
        int64_t isoBytes = 0;    // the ISO 9660 records with their Rock Ridge entries
        int isoLargest = 0;
        int64_t continuation = 0; // the Rock Ridge entries that go to continuation areas
        int64_t jolietBytes = 0;
        int jolietLargest = 0;
        int64_t udfIdentifiers = 0; // the UDF file identifier descriptors
    };
    Directory& folder(const std::string& path);
    // What a directory's parent records for an entry of that name.
    void addEntry(Directory& parent, const std::string& name, bool directory);

    TIsoLayout m_layout;
    std::map<std::string, Directory> m_directories;
    int64_t m_dataSectors = 0;
    int64_t m_entries = 0; // files, each with its UDF file entry
};
