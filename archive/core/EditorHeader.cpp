#include "archive/core/EditorHeader.h"

#include "archive/core/DicomEditorModel.h"

#include <stdexcept>

EditorHeader::EditorHeader(MessageSink& messages) : m_messages(messages) {}

EditorHeader::~EditorHeader() = default;

bool EditorHeader::LoadFile(const std::string& path)
{
    m_model.reset();
    try {
        m_model = std::make_unique<DicomEditorModel>(path, m_messages);
    } catch (const std::runtime_error&) {
        return false; // the file cannot be opened
    }
    return m_model->ReadHeader(false);
}

std::string EditorHeader::GetTagValue(const std::string& group, const std::string& element)
{
    return m_model ? m_model->GetTagValue(group, element) : std::string();
}

std::string EditorHeader::LoadProblem() const
{
    return m_model ? m_model->LoadProblem() : std::string();
}

std::string EditorHeader::XmlPath() const
{
    return m_model ? m_model->XmlPath() : std::string();
}
