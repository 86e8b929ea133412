// Every window the main window opens speaks the program's language: each caption, column title, tooltip, list
// entry and message a user sees comes from the language file, except the fixed texts the program keeps as they
// stand. The language file's texts are marked (⟦...⟧) before the main window starts; whatever words are left
// outside a mark after the fixed texts and the test's own data are taken away were written into the program.
#include "archive/core/uMediaBurnConstant.h"
#include "frame/core/uConfigFile.h"
#include "imageview/engine/uCalibration.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/FileDialogs.h"
#include "frame/ui/MAIN.h"
#include "platform/AviWriter.h"
#include "platform/IniFile.h"
#include "tests/common/GuiTestSupport.h"
#include "tests/common/TestSupport.h"
#include "tests/mainwindow/MainWindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

using kxtest::fixture;

namespace {

const QString kOpen = QString::fromUtf8("\u27e6"), kClose = QString::fromUtf8("\u27e7");

// Texts the program keeps as they stand, whatever the language: by the window they belong to ("" for any).
const std::map<QString, QStringList>& fixedTexts()
{
    static const std::map<QString, QStringList> texts = {
        {"", {"KX_Viewer", "MiB", "Could not find file", "Dicom Dictionary", "Editor Video", "US Region Calibration",
            "Batch Converter", "CD/DVD Authoring"}},
        {"TAboutBox", {"SQLite", "DCMTK, Crypto++, libjpeg, OpenJPEG, PCRE2, libxml2"}},
        {"TGraphicFilters", {"x̄:", "σ:"}},
        {"TMainForm", {"&File", "Preview", "Data Dictionary", "CD/DVD &Authoring", "&Batch Converter...", "E&xit",
            "nessuna", "Che cos'è?", "Output Options", "Report Status", "Report Preview", "Adobe Acrobat (PDF)"}},
        {"TDicomDictionary", {"Dicom Dictionary", "Tag", "VR"}},
        {"TVideoEditor", {"Editor Video", "File", "Width", "Height", "1 Bit", "4 Bit", "8 Bit", "24 Bit", "32 Bit",
            "Highest", "Very High", "High", "Medium", "Low", "Stretch Images", "On-the-fly compression"}},
        {"TBatchConverter", {"Batch Converter", "AVI", "Flash", "JPEG", "JPEG2000", "Bitmap"}},
        {"TMediaBurnForm", {"CD/DVD Authoring"}},
        {"TNetDicomWindow", {"Gr.", "Elem.", "Name", "Value", "VR", "PatientsName", "PatientID", "Modality",
            "AccessionNumber", "PatientsBirthDate", "StudyDate"}},
        {"TDatabase", {"Gr.", "Elem.", "Name", "Value", "VR", "PatientsName", "PatientID", "Modality",
            "AccessionNumber", "PatientsBirthDate", "StudyDate", "StudyID"}},
        {"TPreference", {"1 Bit", "4 Bit", "8 Bit", "24 Bit", "32 Bit", "Highest", "Very High", "High", "Medium", "Low",
            "No Compression", "Login", "Logout"}},
        {"TDicomEditor", {"Group", "Element", "Name", "Value", "VR", "VM", "Length", "Filesize: ", "kb", "Rows: ",
            "Anon."}},
        {"TUSRegionCalibrationInfo", {"US Region Calibration", "Region Spatial Format", "Region Data Type",
            "Physical Units X", "Physical Units Y", "Physical Delta X", "Physical Delta Y"}},
        {"TCalibrationX", {"X", "Y", "X=Y", "Physical Delta:", "Physical Units Direction", "Region Spatial Format",
            "Region Data Type", "Physical Units X", "Physical Units Y", "Physical Delta X", "Physical Delta Y"}},
        {"TEchocardiographic", {"AO", "VSN", "VTD", "VTS"}},
    };
    return texts;
}

// The windows of the program a widget lies in: its ancestors of a class of ours (T...), nearest first.
QStringList ownerOf(QWidget* w)
{
    QStringList owners;
    for (; w; w = w->parentWidget()) {
        QString name = w->metaObject()->className();
        if (name.size() > 1 && name[0] == 'T' && name[1].isUpper())
            owners.push_back(name);
    }
    return owners;
}

// A text as the test sees it: where it was found and the text.
struct Seen {
    QString where;
    QString text;
};

// Marks every text of the current language section that holds a letter.
void markLanguage(const std::string& confPath)
{
    IniFile ini(confPath);
    const std::string lang = ConfFile->GetLang();
    IniFile::Pairs marked;
    for (auto [id, text] : ini.sectionValues(lang)) {
        bool word = std::any_of(text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
        if (word && id != "9500" && id != "4006") // the Qt language code and the manual's file name are names
            text = kOpen.toStdString() + text + kClose.toStdString();
        marked.emplace_back(id, text);
    }
    ASSERT_TRUE(ini.writeSection(lang, marked, true));
    ConfFile->LoadLanguage();
}

class Inspector {
public:
    explicit Inspector(QStringList data) : m_data(std::move(data))
    {
        std::sort(m_data.begin(), m_data.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    }

    // What is left of a text once the marked texts, the fixed texts and the test's data are taken out: the words
    // that came from nowhere else.
    QString foreign(QString text, const QStringList& owners) const
    {
        text.remove('&');
        for (qsizetype a = text.indexOf(kOpen); a >= 0; a = text.indexOf(kOpen, a)) {
            qsizetype b = text.indexOf(kClose, a);
            if (b < 0)
                break;
            text.replace(a, b - a + 1, " ");
        }
        QStringList fixed = fixedTexts().at("");
        for (const QString& owner : owners)
            if (auto it = fixedTexts().find(owner); it != fixedTexts().end())
                fixed += it->second;
        for (QString& f : fixed)
            f.remove('&');
        fixed += m_data;
        std::sort(fixed.begin(), fixed.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
        // whole words only: a short name inside a longer word stays
        for (const QString& f : fixed)
            text.replace(QRegularExpression("(?<!\\p{L})" + QRegularExpression::escape(f) + "(?!\\p{L})"), " ");
        // paths, file names and DICOM group numbers
        static const QRegularExpression path(R"((\S*/\S*)|(\S+\.[A-Za-z0-9]{2,5}\b)|(\b[0-9A-F]{4}\b))");
        text.replace(path, " ");
        bool word = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
        return word ? text.simplified() : QString();
    }

    void look(const QString& where, const QString& text)
    {
        if (text.trimmed().isEmpty())
            return;
        if (QString left = foreign(text, m_owner); !left.isEmpty())
            m_found.insert((m_owner.isEmpty() ? "" : m_owner.front() + " ") + where + ": \"" + text + "\" (" + left + ")");
    }

    // Every text of a window and the widgets in it that the user can bring into view.
    void lookAt(QWidget* window, const QString& name)
    {
        m_owner = ownerOf(window);
        look(name + " caption", window->windowTitle());
        look(name + " tooltip", window->toolTip());
        QList<QWidget*> widgets = window->findChildren<QWidget*>();
        for (QWidget* w : widgets) {
            if (!reachable(w, window))
                continue;
            m_owner = ownerOf(w);
            QString where = name + " " + w->metaObject()->className() + " " + w->objectName();
            look(where + " tooltip", w->toolTip());
            if (auto* l = qobject_cast<QLabel*>(w))
                look(where, l->text());
            else if (auto* b = qobject_cast<QAbstractButton*>(w))
                look(where, b->text());
            else if (auto* g = qobject_cast<QGroupBox*>(w))
                look(where, g->title());
            else if (auto* e = qobject_cast<QLineEdit*>(w))
                look(where + " placeholder", e->placeholderText());
            if (auto* c = qobject_cast<QComboBox*>(w))
                for (int i = 0; i < c->count(); ++i)
                    look(where + " entry", c->itemText(i));
            if (auto* t = qobject_cast<QTabBar*>(w))
                for (int i = 0; i < t->count(); ++i) {
                    look(where + " tab", t->tabText(i));
                    look(where + " tab tooltip", t->tabToolTip(i));
                }
            if (auto* t = qobject_cast<QToolBox*>(w))
                for (int i = 0; i < t->count(); ++i)
                    look(where + " page", t->itemText(i));
            if (auto* h = qobject_cast<QHeaderView*>(w))
                lookAtHeader(h, where);
            if (auto* b = qobject_cast<QToolButton*>(w); b && b->menu())
                for (QAction* a : b->menu()->actions())
                    lookAtAction(a, where + " drop-down");
            if (auto* s = qobject_cast<QStatusBar*>(w))
                look(where + " message", s->currentMessage());
            if (!qobject_cast<QMdiSubWindow*>(w)) // its system menu is Qt's own
                for (QAction* a : w->actions())
                    lookAtAction(a, where);
        }
    }

    void lookAtAction(QAction* a, const QString& where)
    {
        if (a->isSeparator() || !a->isVisible())
            return;
        look(where + " command " + a->objectName(), a->text());
        if (a->toolTip() != QString(a->text()).remove('&').remove("..."))
            look(where + " command tooltip " + a->objectName(), a->toolTip());
        if (QMenu* m = a->menu()) {
            look(where + " menu", m->title());
            for (QAction* sub : m->actions())
                lookAtAction(sub, where + " > " + QString(a->text()).remove('&'));
        }
    }

    void lookAtHeader(QHeaderView* h, const QString& where)
    {
        QAbstractItemModel* model = h->model();
        if (!model)
            return;
        for (int i = 0; i < h->count(); ++i) {
            if (h->isSectionHidden(i) || h->sectionSize(i) == 0)
                continue;
            look(where + QString(" column %1").arg(i), model->headerData(i, h->orientation()).toString());
            look(where + QString(" column tooltip %1").arg(i), model->headerData(i, h->orientation(), Qt::ToolTipRole).toString());
        }
    }

    void lookAtMessages(const kxtest::RecordingMessageSink& sink, size_t from)
    {
        m_owner.clear();
        for (size_t i = from; i < sink.messages.size(); ++i) {
            look("message", QString::fromStdString(sink.messages[i].text));
            look("message caption", QString::fromStdString(sink.messages[i].caption));
        }
    }

    const std::set<QString>& found() const { return m_found; }
    void setOwner(const QString& owner) { m_owner = QStringList{owner}; }

private:
    // Shown, or shown once the user turns a page of the window: hidden only by a stack of pages.
    static bool reachable(QWidget* w, QWidget* window)
    {
        for (QWidget* p = w; p && p != window; p = p->parentWidget())
            if (p->isHidden() && !qobject_cast<QStackedWidget*>(p->parentWidget()))
                return false;
        return true;
    }

    QStringList m_data;
    QStringList m_owner; // the windows of the text being looked at
    std::set<QString> m_found;
};

// Runs `open`, which shows a modal window; the window is looked at and closed from inside its event loop.
void lookAtModal(Inspector& inspector, const QString& name, const std::function<void()>& open)
{
    bool seen = false;
    std::function<void()> inspect = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            QTimer::singleShot(20, inspect);
            return;
        }
        seen = true;
        inspector.lookAt(modal, name);
        if (auto* d = qobject_cast<QDialog*>(modal))
            d->reject();
        else
            modal->close();
    };
    QTimer::singleShot(0, inspect);
    open();
    EXPECT_TRUE(seen) << name.toStdString();
}

} // namespace

TEST(Language, EveryWindowOfTheMainWindowShowsOnlyTextsOfTheLanguageFile)
{
    MainProgram program;
    markLanguage(program.pf.file("conf.ini"));
    const std::string image = fixture("calibration/us-regions.dcm");
    const std::string dicomdir = fixture("dicomdir/made/DICOMDIR");
    // The test's data, and names that are data too: the character sets, the fixed names of the ultrasound
    // regions' codes, the languages' display names, the versions of the libraries.
    QStringList data = {QString::fromStdString(program.pf.path()), QString::fromStdString(image),
        QString::fromStdString(dicomdir), "us-regions.dcm", "us-regions", "DICOMDIR", "dcmdirreader", "Qt " + QString(qVersion())};
    for (const std::string& name : IsoCharsetNames())
        data.push_back(QString::fromStdString(name));
    auto names = [&](const auto& table) {
        for (std::string_view name : table)
            data.push_back(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    };
    names(RegionSpatialFormatNames);
    names(RegionDataTypeNames);
    names(PhysicalUnitsNames);
    for (const std::string& codec : AviWriter::CodecList())
        data.push_back(QString::fromStdString(codec));
    for (int i = 0; i < ConfFile->LanguageCount(); ++i)
        data.push_back(QString::fromStdString(ConfFile->LanguageName(i)));
    Inspector inspector(data);
    SetFileDialogAnswer([](const FileDialogRequest&) { return QStringList(); });

    auto form = program.start();
    form->show();
    ASSERT_EQ(form->OpenImageFile(image), 0);
    form->Action("actToolsInfo")->trigger();
    form->Action("actToolsRuler")->trigger();

    // Every tool window, docked.
    for (const char* command : {"actMenuViewPreview", "actMenuViewDatabase", "actMenuViewDataDictionary",
             "actMenuViewNetDicom", "actMenuViewVideoEditor", "actToolsGraphicFilters", "actToolsEchocardiographic",
             "actToolsStandardDrawingChronology", "actToolsCalibration", "actUSRegionCalibrationInfo", "actToolsEditor"}) {
        QAction* a = form->Action(command);
        ASSERT_NE(a, nullptr) << command;
        if (!a->isVisible() || !a->isEnabled())
            continue;
        a->trigger();
    }
    form->OpenDicomdirBrowser(dicomdir, std::filesystem::path(dicomdir).parent_path().string() + "/");
    form->Action("menuFilePreference")->trigger();
    kxtest::serveUntil([] { return false; }, 1);

    inspector.lookAt(form.get(), "main window");
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != form.get() && top->isVisible())
            inspector.lookAt(top, QString(top->metaObject()->className()));
    inspector.setOwner("TMainForm");
    for (QMenu* menu : {form->ExportMenu(), form->RegionMenu(), form->PrintQueueAddMenu(), form->PrintQueueDelMenu()})
        for (QAction* a : menu->actions())
            inspector.lookAtAction(a, "menu " + menu->objectName());

    // The modal windows.
    form->Action("actMenuViewPreview")->trigger(); // the basket: shown, so that the disc can take its files
    lookAtModal(inspector, "about box", [&] { form->Action("HelpAbout1")->trigger(); });
    lookAtModal(inspector, "file organizer", [&] { form->Action("actOrganizeFiles")->trigger(); });
    lookAtModal(inspector, "batch converter", [&] { form->Action("actBatchConverter")->trigger(); });

    inspector.lookAtMessages(program.messages, 0);
    SetFileDialogAnswer({});

    // The inspection itself finds a text written into the program.
    auto* planted = new QLabel("Written in", form.get());
    planted->setObjectName("Planted");
    planted->show();
    Inspector check(data);
    check.lookAt(form.get(), "main window");
    EXPECT_EQ(check.found().size(), 1u);
    delete planted;

    std::string report;
    for (const QString& f : inspector.found())
        report += "  " + f.toStdString() + "\n";
    EXPECT_TRUE(inspector.found().empty()) << inspector.found().size()
                                           << " texts do not come from the language file:\n" << report;
}
