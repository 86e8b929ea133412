// Reading the output lines of the network programs.
#include "archive/core/NetDicomService.h"

#include "platform/UiText.h"

#include <algorithm>
#include <array>

namespace {

// Returns the text from the first to the last character that is not a blank, tab or carriage
// return, with both ends kept; a line made only of those characters gives an empty string.
std::string trimmedText(std::string_view text)
{
    size_t b = text.find_first_not_of(" \t\r");
    if (b == std::string_view::npos)
        return {};
    size_t e = text.find_last_not_of(" \t\r");
    return std::string(text.substr(b, e - b + 1));
}

// The line without the progress dots that dcmtk writes to standard output ("XMIT: ...", "RECV: ."), which may
// come before a log line when both streams share the pipe.
std::string_view withoutProgress(std::string_view line)
{
    // Loops because one line can carry several progress prefixes in a row: for "XMIT: .. RECV: .E:
    // no peer" the first pass drops "XMIT: .. ", the second drops "RECV: .", and "E: no peer" is
    // left.
    for (;;) {
        if (line.starts_with("XMIT: ") || line.starts_with("RECV: ")) {
            line.remove_prefix(6);
            while (!line.empty() && (line.front() == '.' || line.front() == ' '))
                line.remove_prefix(1);
        } else {
            return line;
        }
    }
}

// The text of a log line without its level ("I: ", "W: ", "E: ", "F: ", "D: ").
std::string_view withoutLevel(std::string_view body)
{
    // Only these five letters followed by ": " count as a level; any other text comes back
    // unchanged.
    if (body.size() >= 3 && std::string_view("IWEFD").find(body[0]) != std::string_view::npos && body[1] == ':'
        && body[2] == ' ')
        body.remove_prefix(3);
    return body;
}

} // namespace

TNetLine ReadNetLine(std::string_view line)
{
    std::string_view body = withoutProgress(line);
    // The level test uses the body with progress removed, so an error that follows progress dots
    // on the same line still counts as a failure.
    if (body.starts_with("E: ") || body.starts_with("F: "))
        return {TNetLineKind::Failure, trimmedText(withoutLevel(body))};
    if (body.starts_with("error: ")) // the option parser refused the command line
        return {TNetLineKind::Failure, trimmedText(body)};

    // Markers that carry a path come first, so that a path holding another marker's text stays a path.
    struct PathMarker {
        std::string_view text;
        TNetLineKind kind;
        bool inFolder;
    };
    // These markers are searched in the whole line, and the path is everything after the first
    // occurrence, trimmed: "I: Sending file: /in/a.dcm" gives SendingFile with "/in/a.dcm" and the
    // third field false.
    for (const PathMarker& m : {PathMarker{"Sending file: ", TNetLineKind::SendingFile, false},
             PathMarker{"storing DICOM file: ", TNetLineKind::FileReceived, false},
             PathMarker{"Received file: ", TNetLineKind::FileReceived, true},
             PathMarker{"filename: ", TNetLineKind::FileRetrieved, true}}) {
        if (size_t at = line.find(m.text); at != std::string_view::npos)
            return {m.kind, trimmedText(line.substr(at + m.text.size())), m.inFolder};
    }

    struct Marker {
        std::string_view text;
        TNetLineKind kind;
    };
    // Tried in this order and the first marker found wins; a store response with a warning counts
    // as stored, like a successful one, and the text kept is the trimmed line without progress or
    // level.
    for (const Marker& m : {Marker{"[Status: Success]", TNetLineKind::EchoSuccess},
             Marker{"Received Echo Response (Success)", TNetLineKind::EchoSuccess},
             Marker{"Status=Success", TNetLineKind::FileStored},
             Marker{"Received Store Response (Success", TNetLineKind::FileStored},
             Marker{"Received Store Response (Warning", TNetLineKind::FileStored},
             Marker{"SCU Failed", TNetLineKind::Failure},
             Marker{"Association Aborted", TNetLineKind::AssociationAborted}}) {
        if (line.find(m.text) != std::string_view::npos)
            return {m.kind, trimmedText(withoutLevel(body))};
    }
    // A line that matches nothing gives a default TNetLine.
    return {};
}

std::string NetFailureMessage(TActionKind kind, const std::string& reason)
{
    std::string message;
    // Any action kind not listed here, a query included, gets the search heading.
    switch (kind) {
    case akEchoscu: message = UiText(9700, "Connection check failed"); break;
    case akStorescu: message = UiText(9701, "Sending failed"); break;
    case akStorescp: message = UiText(9702, "Receiving failed"); break;
    case akMovescu: message = UiText(9704, "Retrieval failed"); break;
    default: message = UiText(9703, "Search failed"); break;
    }
    // The causes dcmtk words in its own way, most telling first.
    struct Cause {
        std::array<std::string_view, 4> markers;
        int id;
        const char* english;
    };
    // Order matters because only the first cause with a matching marker is used: for "Association
    // Rejected: Called AE Title Not Recognized" the AE title cause wins over the general
    // rejection, and the broad "Failed", "Refused" and "Status" come last so they only catch what
    // nothing earlier explains.
    static constexpr Cause causes[] = {
        {{"Address already in use"}, 9713,
            "the port is already used by another program (the receiver of this window takes it too)"},
        {{"Connection refused"}, 9710, "the DICOM node does not answer at this address and port (connection refused)"},
        {{"Called AE Title Not Recognized"}, 9711, "the DICOM node does not recognize the called AE title"},
        {{"Calling AE Title Not Recognized"}, 9712, "the DICOM node does not accept the calling AE title"},
        {{"Association Rejected"}, 9720, "the DICOM node rejected the association"},
        {{"Name or service not known", "Unknown host"}, 9719, "the name of the DICOM node is unknown"},
        {{"Timeout", "timed out"}, 9716, "the DICOM node did not answer in time"},
        {{"Association Aborted", "Peer aborted Association", "aborting association", "Network Read Failed"}, 9714,
            "the association was aborted"},
        {{"could not be started"}, 9717, "the program did not start"},
        {{"No such file or directory", "cannot create", "cannot write"}, 9722,
            "the destination folder does not exist or cannot be written"},
        {{"files stored"}, 9721, "not all the files were transferred"},
        {{"Failed", "Refused", "Status"}, 9715, "the DICOM node refused the request"},
    };
    const auto found = std::find_if(std::begin(causes), std::end(causes), [&](const Cause& c) {
        return std::any_of(c.markers.begin(), c.markers.end(), [&](std::string_view marker) {
            // Unused slots of the four-marker arrays are empty views and are skipped, since an
            // empty marker would match every reason; matching is case-sensitive.
            return !marker.empty() && reason.find(marker) != std::string::npos;
        });
    });
    // The message reads heading, then ": " and the cause when one matched, then the raw reason in
    // parentheses when it is not empty, e.g. "Sending failed: <cause> (Connection refused)".
    if (found != std::end(causes))
        message += ": " + UiText(found->id, found->english);
    if (!reason.empty())
        message += " (" + reason + ")";
    return message;
}
