/*
 * Loads one file's header through a new editor model and answers tag and XML-path queries from it;
 * a failed load keeps its reason in m_failure.
 */
#include "archive/core/EditorHeader.h"

#include "archive/core/DicomEditorModel.h"

#include <stdexcept>

EditorHeader::EditorHeader(MessageSink& messages) : m_messages(messages) {}

EditorHeader::~EditorHeader() = default;

bool EditorHeader::LoadFile(const std::string& path)
{
    // The old model goes first, so after any failed load there is no model and the getters return
    // empty strings.
    m_model.reset();
    m_failure.clear();
    try {
        m_model = std::make_unique<DicomEditorModel>(path, m_messages);
    } catch (const std::runtime_error& e) {
        m_failure = e.what(); // the file cannot be opened
        return false;
    }
    if (m_model->ReadHeader(false))
        return true;
    m_failure = m_model->LoadCause();
    return false;
}

std::string EditorHeader::GetTagValue(const std::string& group, const std::string& element)
{
    return m_model ? m_model->GetTagValue(group, element) : std::string();
}

std::string EditorHeader::XmlPath() const
{
    return m_model ? m_model->XmlPath() : std::string();
}
