// kx_prefs FOLDER [--set CONTROL=VALUE]... [--password OLD NEW] [--apply]
// Opens the real preferences dialog of KX_Viewer without a display over the program folder FOLDER and prints
// what it shows: "CONTROL=VALUE" for each bound control and for chkLogin, txtUser and chkTimeout (boxes 1 or 0,
// lists their chosen text), "host=NAME", "adapter=NAME MAC" per adapter, "address=A.B.C.D" per listed address
// and "log=OPENTIME|CLOSETIME" per row of the log grid. Then, as a user would, it sets each CONTROL to VALUE,
// types OLD and NEW into the password boxes and presses the change button, and presses Apply. Each message the
// dialog shows is printed as "message=TEXT" (answered OK). Never a stored password.
// Exit code 0; 1 when a control is unknown or does not take its value; 2 on a wrong command line.
#include "frame/core/PreferenceControls.h"
#include "frame/core/uConfigFile.h"
#include "frame/ui/uPreference.h"
#include "platform/MessageSink.h"
#include "platform/NetworkAdapters.h"
#include "tests/tools/WindowProbe.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <clocale>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class PrintingSink final : public MessageSink {
public:
    MessageAnswer show(MessageKind, std::string_view text, std::string_view = {}) override
    {
        say("message=" + QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        return MessageAnswer::Ok;
    }
};

int usage()
{
    std::fprintf(stderr, "usage: kx_prefs FOLDER [--set CONTROL=VALUE]... [--password OLD NEW] [--apply]\n");
    return 2;
}

// The controls outside the settings table that the probe shows and sets.
const char* const kExtraControls[] = {"chkLogin", "txtUser", "chkTimeout"};

preferences::Control lookUp(const std::string& name)
{
    if (const preferences::Control* c = preferences::FindControl(name))
        return *c;
    return {name, preferences::Kind::Text, nullptr, preferences::Page::General};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    std::vector<std::pair<std::string, QString>> sets;
    bool password = false, apply = false;
    std::string oldPassword, newPassword;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--set" && i + 1 < argc) {
            const std::string pair = argv[++i];
            const size_t eq = pair.find('=');
            if (eq == std::string::npos || eq == 0)
                return usage();
            sets.emplace_back(pair.substr(0, eq), QString::fromLocal8Bit(pair.substr(eq + 1)));
        } else if (arg == "--password" && i + 2 < argc) {
            password = true;
            oldPassword = argv[++i];
            newPassword = argv[++i];
        } else if (arg == "--apply") {
            apply = true;
        } else {
            return usage();
        }
    }
    auto program = WindowProbe::open(argv[1], "kx_prefs");
    if (!program)
        return 2;

    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName("KX_Viewer");
    PrintingSink messages;
    program->conf.SetMessageSink(&messages);

    int result = 0;
    {
        TPreference dialog(messages);
        dialog.show();
        QCoreApplication::processEvents();
        for (const preferences::Control& c : preferences::Controls())
            say(QString::fromStdString(c.name) + "=" + dialog.ControlText(c));
        for (const char* name : kExtraControls)
            say(QString(name) + "=" + dialog.ControlText(lookUp(name)));
        say("host=" + dialog.HostName());
        const TIPInfo info;
        for (int i = 0; i < info.AdapterCount(); ++i)
            say(QString::fromStdString("adapter=" + info.Adapter(i)->Name + " " + info.Adapter(i)->HwAddress));
        for (const QString& address : dialog.Addresses())
            say("address=" + address);
        for (const auto& [open, close] : dialog.LogRows())
            say("log=" + open + "|" + close);

        for (const auto& [name, value] : sets) {
            if (!dialog.Control(QString::fromStdString(name)) || !dialog.SetControlText(lookUp(name), value)) {
                std::fprintf(stderr, "kx_prefs: %s does not take \"%s\"\n", name.c_str(), value.toUtf8().constData());
                result = 1;
            }
            QCoreApplication::processEvents();
        }
        if (password) {
            static_cast<QLineEdit*>(dialog.Control("txtOldPwd"))->setText(QString::fromLocal8Bit(oldPassword));
            static_cast<QLineEdit*>(dialog.Control("txtNewPwd"))->setText(QString::fromLocal8Bit(newPassword));
            static_cast<QPushButton*>(dialog.Control("btnPwd"))->click();
        }
        if (apply)
            static_cast<QPushButton*>(dialog.Control("btnApply"))->click();
        QCoreApplication::processEvents();
        dialog.close();
    }
    program->conf.SetMessageSink(nullptr);
    return result;
}
