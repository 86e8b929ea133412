// Reading the output lines of the network programs.
#include "archive/core/NetDicomService.h"

#include <functional>

namespace {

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
    if (body.size() >= 3 && std::string_view("IWEFD").find(body[0]) != std::string_view::npos && body[1] == ':'
        && body[2] == ' ')
        body.remove_prefix(3);
    return body;
}

} // namespace

TNetLine ReadNetLine(std::string_view line)
{
    std::string_view body = withoutProgress(line);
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
    return {};
}

std::string NetFailureMessage(TActionKind kind, const std::string& reason,
    const std::function<std::string(int)>& text)
{
    int what = 9703;
    switch (kind) {
    case akEchoscu: what = 9700; break;
    case akStorescu: what = 9701; break;
    case akStorescp: what = 9702; break;
    case akMovescu: what = 9704; break;
    default: break;
    }
    // The causes dcmtk words in its own way, most telling first.
    struct Cause {
        std::string_view marker;
        int id;
    };
    static constexpr Cause causes[] = {
        {"Address already in use", 9713},
        {"Connection refused", 9710},
        {"Called AE Title Not Recognized", 9711},
        {"Calling AE Title Not Recognized", 9712},
        {"Association Rejected", 9720},
        {"Name or service not known", 9719},
        {"Unknown host", 9719},
        {"Timeout", 9716},
        {"timed out", 9716},
        {"Association Aborted", 9714},
        {"Peer aborted Association", 9714},
        {"aborting association", 9714},
        {"Network Read Failed", 9714},
        {"could not be started", 9717},
        {"No such file or directory", 9722},
        {"cannot create", 9722},
        {"cannot write", 9722},
        {"files stored", 9721},
        {"Failed", 9715},
        {"Refused", 9715},
        {"Status", 9715},
    };
    std::string message = text(what);
    for (const Cause& c : causes)
        if (reason.find(c.marker) != std::string::npos) {
            message += ": " + text(c.id);
            break;
        }
    if (!reason.empty())
        message += " (" + reason + ")";
    return message;
}
