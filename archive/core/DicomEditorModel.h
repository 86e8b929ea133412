#pragma once
// The header of one DICOM file as the header editor shows and changes it, without a window: one row per
// header element as dcm2xml lists it, the user's edits, deletions and insertions, and a Save that writes them
// into the file with dcmodify. It is also the header store the other tools read single values from.
//
// Rows keep the element's place: the sequence items it lies in (none at the top level). Groups and elements
// are upper-case hexadecimal. A value is held in UTF-8 and goes into the file in the file's own character set
// (0008,0005); a value that set cannot hold is refused. Elements of the groups 0000 and 0002 (the file meta
// information) are not changed: dcmodify refuses every change there.
//
// Values that would break the file are refused before anything is written: control characters (but the line
// breaks of LT, ST and UT), a backslash in an element that holds one value, a value longer than its VR allows,
// a number, date or time that is not in the form of its VR (DS, IS, DA, TM, DT), a binary number its VR cannot
// hold (dcmodify would write another), and an age, code or person name not in its form (AS, CS, PN).
//
// Each read of the header has dcm2xml write into a file of the temporary folder of its own, kept until the next
// read (the batch tools read it after the load) and deleted with this object: reads at once, of this program
// or of another on the same program folder, never see each other's XML.
//
// Changes run as one dcmodify job of the job runner; the job's end reaches this object as WM_JOB_FINISHED (it
// is the window of its jobs). Until then it starts no other change of the file and takes no edit; the job
// holds the file locked, so no other change of it (from another editor or program) runs meanwhile. A Save is
// whole or nothing: dcmodify changes a copy beside the file, which takes the file's place only when every
// change was made. When the job has ended and the file holds the changes, the rows are read again from it:
// they show what it holds, and the next Save writes only what changed since. When a change was refused (told
// to the user with the element and dcmodify's reason), the file stays as it was and the rows keep the user's
// changes, to be mended and saved again. GUI thread only; ConfFile must be set.
#include "archive/core/DicomDictionaryTable.h"
#include "archive/core/DicomXml.h"
#include "frame/core/WorkWaiter.h"
#include "frame/core/uDicomObject.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class MessageSink;

// The most elements a header the editor shows may hold: a larger one is refused, its count told, before dcm2xml
// reads it (a million elements would take dcm2xml half a minute, and their rows hundreds of MB).
inline constexpr uint64_t kEditorMaxElements = kMaxHeaderElements;

enum class EditorRowState { Loaded = 0, Changed = 1, Inserted = 2 };

struct DicomEditorRow {
    std::string number;         // the entry's place in the XML, from 0; empty for an inserted row
    std::string group, element; // four upper-case hexadecimal digits each
    std::string name, value, vr, vm, length;
    EditorRowState state = EditorRowState::Loaded;
    std::vector<DicomXmlItem> items; // the items the element lies in, outermost first; none at the top level
    bool hidden = false;             // deleted: erased by the next Save
    bool vrChosen = false;           // inserted with a VR chosen for the dictionary's pseudo VR, written so

    bool TopLevel() const { return items.empty(); }
    // The element in dcmodify's form: "(0010,0010)", "(0008,1115)[0].(0008,1140)[0].(0008,1155)".
    std::string TagPath() const;
    // Group 0000 or 0002: shown, never changed.
    bool Locked() const { return group == "0000" || group == "0002"; }
    // "0", "1" or "2".
    std::string StateText() const { return std::to_string(static_cast<int>(state)); }
};

// The number of whole 128-byte records of a file of `bytes` bytes, in kilobytes, in the shortest decimal form:
// "Filesize: 12.5kb" for 12,800 bytes.
std::string FileSizeText(int64_t bytes);
// Why `utf8` cannot be the value of an element of that VR whose dictionary entry gives `dictionaryVm`: 0 when it
// can, else the text id of the reason: 9800 a control character (LT, ST and UT allow carriage return, line
// feed, form feed and tab), 9801 a backslash, which would split the value, where the element holds one value
// (LT, ST, UT, UR and UN take it as it is; in OB, OW, OF, OD, OL and OV it parts the numbers of their one
// value), 9802 a value longer than its VR allows (a person name's component groups 64 characters each; values
// of VRs with a 16-bit length field 65534 bytes in all), and a value (of several, each one) not in the form of
// its VR, the text naming the form: 1514 DS a decimal number with a point ("2.5", "-1.25E3"; a comma is
// refused, not read as a point; 1527 one whose number a double cannot hold, "1e400" or "1e-400"), 1515 IS an
// integer of 32 bits, 1516 DA a date YYYYMMDD that exists, 1517 TM a time HH[MM[SS[.F...]]], 1518 DT a date and
// time YYYY[MM[DD[HH[MM[SS[.F...]]]]]] with an optional offset +HHMM or -HHMM; the binary numbers, which
// dcmodify would wrap, cut or make infinite: 10050 US an integer 0..65535, 10051 SS -32768..32767, 10052 UL
// and OL 0..4294967295, 10053 SL -2147483648..2147483647, 10054 SV and 10055 UV (and OV) the 64-bit ranges,
// 10056 FL (and OF) and 10057 FD (and OD) a decimal number in the form of DS that dcmodify reads neither as
// infinite nor as 0 when it is not (it reads 18 digits at most and scales them apart, so "1.0e-308" becomes 0
// in an FD), 10061 OB and 10062 OW hexadecimal numbers up to FF and FFFF; 10058 AS three digits and D, W, M or
// Y; 10059 CS upper-case letters, digits, spaces and underscores; 10060 PN at most three component groups of at
// most five components each. Blanks around a number and after a time are its padding; an empty value is no
// value and refused by none of these.
// An unknown or empty VR limits nothing but control characters.
int ValueRefusal(std::string_view utf8, std::string_view vr, std::string_view dictionaryVm);
// The text of a reason ValueRefusal gives, in the program's language.
std::string ValueRefusalText(int refusal);
// The reason dcmodify gives in its output lines for a change of `file` it refused: its error lines without
// their "E: " and "modifying tag in file FILE: ", and without the count of errors; empty when it wrote none.
std::string DcmodifyReason(const std::vector<std::string>& lines, const std::string& file);

// How much each of the Name and Value columns grows (or shrinks, when negative) to fill a grid of
// `clientWidth`: (client width - sum of the widths of columns 1 to 8 - 9 - 18) / 2, truncated toward zero.
int EditorColumnGrowth(int clientWidth, const std::vector<int>& widths);

class DicomEditorModel final : public MessageReceiver {
public:
    // Reads the file's size. Throws std::runtime_error when the file cannot be opened.
    DicomEditorModel(std::string filePath, MessageSink& messages);
    ~DicomEditorModel() override;
    DicomEditorModel(const DicomEditorModel&) = delete;
    DicomEditorModel& operator=(const DicomEditorModel&) = delete;

    const std::string& FilePath() const { return m_filePath; }
    // The XML of the last read that gave rows: a file of the temporary folder of this object's own ("dicomfile-"
    // and six random characters); empty before.
    const std::string& XmlPath() const { return m_xmlPath; }

    // Reads the header into the rows, which it replaces: every element with `full`, else only the elements
    // outside sequence items. False, the rows kept, when the conversion gave no XML that lists an element, when
    // the header holds more than kEditorMaxElements elements, when no file can be made in the temporary folder
    // and when the user cancelled the reading: the user is told why (LoadProblem()), unless he cancelled.
    // The reading runs on a thread of its own, waited for through the waiter (SetWaiter).
    bool LoadFile(bool full);
    // LoadFile without telling the user.
    bool ReadHeader(bool full);
    // Why the last read gave no rows: the file, dcm2xml's words (the first of a flood of messages that made it
    // stop) and the file's transfer syntax, or the count of its elements, or why its XML cannot be read (never
    // the XML's own path nor the parser's English); empty after a read that gave rows.
    const std::string& LoadProblem() const { return m_loadProblem; }
    // The same without naming the file, for a list that names it already: what dcm2xml said and the transfer
    // syntax, the count of its elements, why its XML cannot be read, or why no file could be made in the
    // temporary folder.
    const std::string& LoadCause() const { return m_loadCause; }
    // The last read was cancelled by the user.
    bool LoadCancelled() const { return m_loadCancelled; }
    // How the reads wait for dcm2xml and the XML (a window's busy box with its Cancel); none: they block.
    void SetWaiter(std::unique_ptr<WorkWaiter> waiter) { m_waiter = std::move(waiter); }
    // Drops every row and reads the whole header again.
    bool Reload();
    const std::vector<DicomEditorRow>& Rows() const { return m_rows; }

    // The value of the first top-level row of that group and element (compared exactly, so upper-case
    // hexadecimal); empty when there is none.
    std::string GetTagValue(std::string_view group, std::string_view element) const;
    // For each row, in order: WM_HEADER_MODALITY to the main window for (0008,0060), WM_HEADER_US_REGION with
    // the value as wParam for (0018,6012). Throws ConversionError for a (0018,6012) value that is no integer.
    void ScanHeaderTags() const;

    // The user's changes. Each refusal is told to the user and changes nothing.
    // A new value: the row is changed (an inserted one stays inserted) and its length becomes the length of the
    // value in the file's character set, rounded up to an even number. Refused for a locked or deleted row, for
    // a value ValueRefusal refuses (its VM taken from the data dictionary) and for a value the file's character
    // set cannot hold. While a job runs, nothing is changed (silently).
    bool SetValue(int row, const std::string& value);
    // A loaded row is hidden, and erased by the next Save; an inserted row, never written, goes. Refused for a
    // locked row.
    bool DeleteRow(int row);
    // Where a new element goes: before the first top-level row whose group and element sort above it; after
    // the last row when none does.
    int InsertPosition(std::string_view group, std::string_view element) const;
    // Adds the dictionary's pick as an inserted top-level row at its InsertPosition and returns its index;
    // -1 when refused (an empty pick, a tag that is not hexadecimal, a locked group, a VR that is no element's
    // ("na"), a value ValueRefusal refuses or the file's character set cannot hold, a running job). Its length
    // is the value's length; its VR is the pick's, a dictionary's pseudo VR made real (InsertedVr).
    int InsertFromDictionary(const DictionaryPick& pick);

    // What a Save writes, in row order: deleted rows erased, changed rows modified, inserted rows inserted,
    // values in the file's character set. False, with the row that cannot be written in `refusedRow`, when the
    // file's character set cannot hold a value.
    bool SaveChanges(std::vector<DicomChange>& changes, int& refusedRow) const;
    // Starts the Save's job. When it has ended and the file holds the changes, the rows are read again from the
    // file. False when there is nothing to write, a job of this file still runs or a value is refused (told).
    bool Save();
    // Rows changed, inserted or deleted that no Save has written yet.
    bool HasPendingChanges() const;
    // The real VR an element of the dictionary's pseudo VR gets in this file: "xs" (and "lt") US, or SS when the
    // file's Pixel Representation (0028,0103) is 1; "ox" and "px" OB when its Bits Allocated (0028,0100) is 8 or
    // less or missing, else OW; "up" UL. Any other VR as it is.
    std::string InsertedVr(std::string_view dictionaryVr) const;
    // Empties elements in the file (modify mode), in one job: 1 (0010,0010) Patient's Name; 2 (0008,1030)
    // Study Description, then (0020,0010) Study ID; 3 (0008,0090) Referring Physician's Name. Only the
    // elements the file has are emptied (told when it has none of them). When changes wait to be saved, the user
    // is asked first: OK saves them with the anonymization, in the same job; Cancel changes nothing, and the
    // changes still wait. False for another item, while a job of this file runs, when cancelled and when there
    // is nothing to empty.
    bool Anonymize(int item);
    // The changes of an anonymize item; none for another item.
    static std::vector<DicomChange> AnonymizeChanges(int item);
    // Writes the header as text into `textFile` with dcmdump. Status panel 2 shows text 1509 when dcmdump
    // ended well and the file is there; otherwise it is emptied and the user hears which file was not written.
    bool SaveHeader(const std::string& textFile);

    // A job of this file runs.
    bool Busy() const { return m_busy; }
    // The command lines of the last job and, once it has ended, the exit code of each (-1: did not run) and
    // the reason of each that failed (empty for one that did not).
    struct JobRun {
        std::vector<std::string> commandLines;
        std::vector<int> exitCodes;
        std::vector<std::string> failures;
    };
    const JobRun& LastRun() const { return m_lastRun; }
    // Called when a job of this file has ended.
    std::function<void()> JobFinished;

    // The status bar: 0 "Filesize: ...kb", 1 "Rows: " + the rows of the last load + 1 (the title row), 2 the
    // message of the last header dump.
    std::string StatusText(int panel) const;

    TDicomObject& DicomObject() { return m_dicom; }
    intptr_t handleMessage(WindowMessage msg, intptr_t wParam, intptr_t lParam) override;

private:
    // The file's character set: the value of the top-level (0008,0005) row that is not deleted; empty when none.
    std::string characterSet() const;
    // The value in the file's character set; none (told to the user) when the set cannot hold it.
    std::optional<std::string> encoded(const std::string& value) const;
    bool refuseLocked(const DicomEditorRow& row) const;
    // False (told to the user) when ValueRefusal refuses the value for the row.
    bool acceptable(const DicomEditorRow& row, const std::string& value) const;
    bool startJob(const std::vector<DicomChange>& changes);
    // The job has ended: the rows are read again; returns the message that tells each change dcmodify refused
    // (empty when none was).
    std::string jobEnded();
    // Why a read gave no rows (LoadCause) from dcm2xml's exit code and why its XML gave no entries.
    std::string unreadable(uint32_t exitCode, const std::string& xmlProblem) const;
    // "(0010,0010) PatientName" for messages.
    std::string elementText(const std::string& tagPath) const;

    std::string m_filePath;
    MessageSink& m_messages;
    TDicomObject m_dicom;
    std::vector<DicomEditorRow> m_rows;
    std::string m_status[3];
    std::string m_xmlPath;
    std::string m_loadProblem;
    std::string m_loadCause;
    bool m_loadCancelled = false;
    std::unique_ptr<WorkWaiter> m_waiter;
    bool m_full = true; // how the rows were loaded last
    bool m_busy = false;
    JobRun m_lastRun;
    std::vector<DicomChange> m_jobChanges;
};
