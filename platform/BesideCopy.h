#pragma once
// A file put in place only when whole. What changes a user's file works on a copy beside it (in the same
// folder, so that the rename is atomic) and renames the copy over the file once the change is complete; a
// kill at any moment leaves the file as it was, or whole with the change.
//
// While a copy exists it is listed in a journal folder by a record: a small file that its writer holds locked
// (flock) and deletes when the copy is gone or in place. A record whose lock is free belongs to a writer that
// ended without finishing (killed): InterruptedCopies lists those, so that a later run deletes the copies they
// name and looks again at the files they were made for.
#include <string>
#include <vector>

// A new name for a copy beside `target`: its folder, "/.", its name, ".kx-" and six random letters or digits.
std::string BesideCopyName(const std::string& target);
// Whether `path` is a name that BesideCopyName gives for `target`.
bool IsBesideCopyOf(const std::string& path, const std::string& target);
// Deletes the copies made for `target` that lie beside it, by whatever program. Only for a caller that holds the
// target's exclusive lock, under which nobody makes a copy of it: every copy there is one a killed run left.
void RemoveCopiesBeside(const std::string& target);

class BesideCopy {
public:
    // The copy `copy` (a BesideCopyName of `target`) of `target`, recorded in `journalFolder` (made when
    // missing) from now on; an empty journal folder records nothing. Nothing is on disk at `copy` yet. Ok() is
    // false, with the reason in Error(), when the record cannot be written.
    BesideCopy(std::string target, std::string copy, const std::string& journalFolder);
    // A copy that was not put in place is deleted; then the record goes, unless KeepRecord was called.
    ~BesideCopy();
    BesideCopy(const BesideCopy&) = delete;
    BesideCopy& operator=(const BesideCopy&) = delete;

    bool Ok() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }
    const std::string& Target() const { return m_target; }
    const std::string& Copy() const { return m_copy; }

    // Fills the copy with the target's bytes and gives it the target's permission bits. False with the reason.
    bool CopyTarget();
    // Fills the copy with the bytes of `from` (a new file of the user: 0666 less the umask). False with the
    // reason.
    bool CopyFrom(const std::string& from);
    // Syncs the copy, renames it over the target and syncs the folder. False with the reason; the target is
    // then as it was.
    bool Place();
    // The record stays when this object goes: work that has to follow the placing is not done, and the next
    // start finds the target in the journal.
    void KeepRecord() { m_keepRecord = true; }

private:
    bool fill(const std::string& from, bool keepMode);

    std::string m_target, m_copy;
    std::string m_record; // the record's path; empty when nothing is recorded
    int m_recordFd = -1;  // held open, and locked, while the copy exists
    std::string m_error;
    bool m_placed = false;
    bool m_keepRecord = false;
};

// A record whose writer ended without finishing.
struct InterruptedCopy {
    std::string record;
    std::string target;
    std::string copy;
};
// The records of `journalFolder` that no running program holds.
std::vector<InterruptedCopy> InterruptedCopies(const std::string& journalFolder);
// Deletes the copy, when it is still there (whether or not it took its target's place, the target is whole).
void RemoveInterruptedCopy(const InterruptedCopy& interrupted);
// Deletes the record, once what its target needs is done.
void RemoveInterruptedRecord(const InterruptedCopy& interrupted);

// Puts the finished file `from` at `to` as a new file of the user (0666 less the umask, whatever mode `from` was
// made with): by a rename, or, across file systems, through a BesideCopy recorded in `journalFolder`, `from`
// deleted afterwards. False with the reason in `error`; `to` is then as it was.
bool MoveFileInto(const std::string& from, const std::string& to, const std::string& journalFolder, std::string& error);
