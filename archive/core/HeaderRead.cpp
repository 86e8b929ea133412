/*
 * Runs a batch of header reads on worker threads and tells how each ended. Workers take jobs in
 * order through the shared index m_next under m_mutex, and run dcm2xml and the XML read outside
 * the lock. They then mark the job done and notify m_changed, and Take waits on that for the job's
 * done flag, after an optional WorkWaiter whose cancel reaches Cancel. m_cancelled keeps jobs not
 * yet begun from starting and is the XML read's stop flag.
 */
#include "archive/core/HeaderRead.h"

#include <unistd.h>

bool HeaderRead::Cancelled() const
{
    return conversion.exitCode == kStoppedByCaller || xml.problem == DicomXmlProblem::Stopped;
}

HeaderReadOutcome HeaderRead::Outcome() const
{
    if (Cancelled())
        return {HeaderReadEnd::Cancelled};
    if (conversion.exitCode == kTooManyElements) {
        const HeaderElementCount& counted = conversion.counted;
        // When the count was not whole, one less than the counted number is told: 1001 counted
        // gives MoreElementsThan 1000.
        return counted.whole ? HeaderReadOutcome{HeaderReadEnd::TooManyElements, counted.elements}
                             : HeaderReadOutcome{HeaderReadEnd::MoreElementsThan, counted.elements - 1};
    }
    if (conversion.exitCode != 0)
        return {HeaderReadEnd::ConversionFailed};
    if (xml.problem != DicomXmlProblem::None || xml.entries.empty())
        return {HeaderReadEnd::XmlUnread};
    return {HeaderReadEnd::Read};
}

// Read i as the waiter sees it.
class HeaderReads::Waited final : public WaitedWork {
public:
    Waited(HeaderReads& reads, size_t i) : m_reads(reads), m_i(i) {}
    bool Finished() const override
    {
        std::lock_guard lock(m_reads.m_mutex);
        return m_reads.m_jobs[m_i].done;
    }
    void Cancel() override { m_reads.Cancel(); }

private:
    HeaderReads& m_reads;
    size_t m_i;
};

HeaderReads::HeaderReads(std::vector<XmlConversion> conversions, unsigned workers) : m_jobs(conversions.size())
{
    for (size_t i = 0; i < m_jobs.size(); ++i)
        m_jobs[i].read.conversion = std::move(conversions[i]);
    // Example: 8 workers over 3 jobs start 3 threads; with no jobs the loop starts none.
    workers = std::max(1u, std::min(workers, static_cast<unsigned>(m_jobs.size())));
    for (unsigned w = 0; w < workers && !m_jobs.empty(); ++w)
        m_threads.emplace_back([this] { work(); });
}

HeaderReads::~HeaderReads()
{
    Cancel();
    for (std::thread& t : m_threads)
        t.join();
    // The threads are joined first, so no worker still writes an XML; the files of reads never
    // taken are then removed.
    for (const Job& job : m_jobs)
        if (!job.taken)
            ::unlink(job.read.conversion.xmlPath.c_str());
}

void HeaderReads::Cancel()
{
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    for (Job& job : m_jobs)
        job.read.conversion.stop->Request();
}

void HeaderReads::work()
{
    std::unique_lock lock(m_mutex);
    while (m_next < m_jobs.size()) {
        Job& job = m_jobs[m_next++];
        // The lock is released while the read runs so other workers and Take can go on; done is
        // set under the lock again.
        lock.unlock();
        run(job.read);
        lock.lock();
        job.done = true;
        m_changed.notify_all();
    }
}

// Runs on a thread of the reads: nothing here speaks to the user or writes the log (the GUI thread does, when it
// takes the read).
void HeaderReads::run(HeaderRead& read)
{
    XmlConversion& c = read.conversion;
    if (m_cancelled) {
        c.exitCode = kStoppedByCaller;
        return;
    }
    RunXmlConversion(c);
    if (c.error || c.exitCode != 0)
        return;
    read.xml = ReadDicomXml(c.xmlPath, {.maxEntries = static_cast<size_t>(c.maxElements), .stop = &m_cancelled});
}

HeaderRead& HeaderReads::Take(size_t i, WorkWaiter* waiter, const std::string& what)
{
    if (waiter) {
        Waited waited(*this, i);
        if (!waited.Finished())
            waiter->Wait(waited, what);
    }
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_jobs[i].done; });
    m_jobs[i].taken = true;
    return m_jobs[i].read;
}
