/*
 * Opens one DICOM file through a TDicomEditor kept between calls and reads tag values from it.
 * When no editor could be made, GetTagValue returns an empty string.
 */
#include "archive/ui/EditorHeader.h"

#include "archive/ui/uDicomEditor.h"

#include <stdexcept>

EditorHeader::EditorHeader(MessageSink& messages) : m_messages(messages) {}

EditorHeader::~EditorHeader() = default;

bool EditorHeader::LoadFile(const std::string& path)
{
    // The previous editor is dropped first, so a file that cannot be opened never leaves the last
    // file's values readable.
    m_editor.reset();
    try {
        m_editor = std::make_unique<TDicomEditor>(path, m_messages);
    } catch (const std::runtime_error&) {
        return false; // the file cannot be opened
    }
    return m_editor->LoadFile(false);
}

std::string EditorHeader::GetTagValue(const std::string& group, const std::string& element)
{
    return m_editor ? m_editor->GetTagValue(group, element) : std::string();
}

std::string EditorHeader::XmlPath() const
{
    return DicomEditorModel::XmlPath();
}
