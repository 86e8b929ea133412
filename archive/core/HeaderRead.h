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

// What one read came to.
struct HeaderRead {
    XmlConversion conversion; // kTooManyElements: the header was not converted (conversion.counted)
    DicomXmlRead xml;         // after a conversion that ended well: the entries, or why its XML gave none
    // The reading was cancelled before it ended (dcm2xml stopped, or the XML's read, or never begun).
    bool Cancelled() const;
};

class HeaderReads {
public:
    // One read per conversion (XmlConversionOf, with the reader's maxElements), each XML read with `options`
    // (its stop is the reads' own), on up to `workers` threads.
    HeaderReads(std::vector<XmlConversion> conversions, DicomXmlReadOptions options, unsigned workers);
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

    DicomXmlReadOptions m_options;
    std::atomic<bool> m_cancelled{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Job> m_jobs;
    size_t m_next = 0;
    std::vector<std::thread> m_threads;
};
