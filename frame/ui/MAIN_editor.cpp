// The header editors of the main window: one hidden editor per opened file, listed with a popup item; the
// current one follows the active image window, and an image's editor closes with the last image of its file.
// A file opened again (as an image, or in an editor) is shown in the editor it has.
#include "archive/ui/uDicomDictionary.h"
#include "archive/ui/uDicomEditor.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"
#include "frame/qt/OpenWindowList.h"
#include "imageview/qt/WaitCursor.h"
#include "imageview/ui/uDicomImage.h"
#include "platform/MessageSink.h"

#include <algorithm>
#include <filesystem>

TDicomEditor* TMainForm::HeaderEditorOf(const TDicomImage& image) const
{
    return qobject_cast<TDicomEditor*>(m_headerEditors->FirstWithCaption(image.windowTitle()));
}

TDicomEditor* TMainForm::GetActiveDicomEditor() const
{
    TDicomImage* active = ActiveImage();
    return active ? HeaderEditorOf(*active) : nullptr;
}

// The docked dictionary, reused while it is open, shown as the front tab for the window that inserts from it.
TDicomDictionary* TMainForm::DictionaryFor(QWidget* owner)
{
    auto* dictionary = qobject_cast<TDicomDictionary*>(ShowToolWindow(ToolWindow::DataDictionary));
    if (dictionary)
        dictionary->SetOwner(owner);
    return dictionary;
}

TDicomEditor* TMainForm::CurrentHeaderEditor() const
{
    return qobject_cast<TDicomEditor*>(m_headerEditors->Current());
}

TDicomEditor* TMainForm::OpenHeaderEditor(const std::string& path, bool tellRefusal)
{
    // One editor per file: a file already open is shown in its editor, whose changes and rows stay the only ones.
    for (QWidget* window : m_headerEditors->Windows()) {
        auto* open = qobject_cast<TDicomEditor*>(window);
        std::error_code ec;
        if (open && (open->Model().FilePath() == path || std::filesystem::equivalent(open->Model().FilePath(), path, ec))) {
            m_headerEditors->SetCurrent(open);
            return open;
        }
    }
    WaitCursor wait;
    TDicomEditor* editor = nullptr;
    try {
        editor = new TDicomEditor(path, Messages(), m_headerEditors.get(), this);
    } catch (const std::exception& e) {
        Messages().error(e.what());
        return nullptr;
    }
    editor->hide();
    // The dictionary an editor opens for an insert is the main window's, docked.
    editor->MakeDictionary = [this](QWidget* owner) { return DictionaryFor(owner); };
    m_headerEditors->Append(editor);
    try {
        editor->LoadFile(true, tellRefusal); // a file dcm2xml cannot read leaves the editor empty
    } catch (const std::exception& e) {
        Messages().error(e.what());
    }
    return editor;
}

void TMainForm::FollowActiveHeaderEditor()
{
    TDicomEditor* editor = GetActiveDicomEditor();
    m_headerEditors->SetCurrent(editor);
    if (editor)
        ActiveSopInstanceUid = editor->GetTagValue(tags::SopInstanceUid);
}

void TMainForm::WMImageDeactivated()
{
    m_headerEditors->SetCurrent(GetActiveDicomEditor());
}

// The editor of a file that another image window still shows stays open for that window.
void TMainForm::CloseActiveHeaderEditor()
{
    TDicomEditor* editor = GetActiveDicomEditor();
    m_headerEditors->SetCurrent(editor);
    if (!editor)
        return;
    const QList<TDicomImage*> images = ImageWindows();
    const auto showing = std::count_if(images.begin(), images.end(),
        [&](const TDicomImage* image) { return image->windowTitle() == editor->windowTitle(); });
    if (showing <= 1)
        editor->CloseEditor();
}
