#pragma once
// Reading the header of a DICOM file as the header editor and the archive import read it, in bounded time and
// memory: the elements are counted first (a header of more than the reader takes is not converted: dcm2xml would
// spend half a minute on a million elements), dcm2xml writes the XML, and the XML is read as a stream into
// compactly held entries (DicomXmlEntries). Reads run on threads of their own, in the files' order; the GUI
// thread takes each one through a WorkWaiter, so that a long read shows the busy state and can be cancelled:
// the running dcm2xml is stopped and the reads not yet begun do not begin.
#include "archive/core/DicomXml.h"
#include "frame/core/WorkWaiter.h"
#include "frame/core/uDicomObject.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// How one read ended; each reader tells the user in words of its own.
enum class HeaderReadEnd {
    Read,             // the entries are there
    Cancelled,        // dcm2xml stopped, or the XML's read, or the read never begun
    TooManyElements,  // not converted: the header holds `count` elements, more than the reader's bound
    MoreElementsThan, // not converted: the header holds more than `count` elements (the count stopped there)
    ConversionFailed, // dcm2xml ended with an exit code other than 0
    XmlUnread,        // the XML gave no entries: its problem, or none listed
};
struct HeaderReadOutcome {
    HeaderReadEnd end = HeaderReadEnd::Read;
    uint64_t count = 0; // TooManyElements, MoreElementsThan: the number of elements told
};

struct HeaderRead {
    XmlConversion conversion; // kTooManyElements: the header was not converted (conversion.counted)
    DicomXmlRead xml;         // after a conversion that ended well: the entries, or why its XML gave none
    // The reading was cancelled before it ended (dcm2xml stopped, or the XML's read, or never begun).
    bool Cancelled() const;
    // How the read ended, in this order: cancelled, too many elements, dcm2xml failed, the XML unread, read.
    HeaderReadOutcome Outcome() const;
};

class HeaderReads {
public:
    // One read per conversion (XmlConversionOf, with the reader's maxElements), on up to `workers` threads. Each
    // XML is read to no more entries than its conversion's maxElements.
    HeaderReads(std::vector<XmlConversion> conversions, unsigned workers);
    // Cancels what still runs and waits for it; the XMLs of the reads not taken are deleted.
    ~HeaderReads();
    HeaderReads(const HeaderReads&) = delete;
    HeaderReads& operator=(const HeaderReads&) = delete;

    // Read `i` once it has ended, waited for through `waiter` (none: blocking), which tells the user `what`. Its
    // XML is then the caller's to keep or delete.
    HeaderRead& Take(size_t i, WorkWaiter* waiter, const std::string& what);
    // Stops the running reads; those not begun end at once, cancelled. Any thread.
    void Cancel();
    bool Cancelled() const { return m_cancelled.load(); }

private:
    struct Job {
        HeaderRead read;
        bool done = false;
        bool taken = false;
    };
    class Waited;

    void work();
    void run(HeaderRead& read);

    std::atomic<bool> m_cancelled{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Job> m_jobs;
    size_t m_next = 0;
    std::vector<std::thread> m_threads;
};
