#pragma once
// The header of one file as the batch tools read it: the header editor's model without its window, made for
// the file, loaded in top-level mode and freed with this object.
#include "archive/core/BatchSteps.h"

#include <memory>
#include <string>

class DicomEditorModel;
class MessageSink;

class EditorHeader final : public HeaderSource {
public:
    // The editor's messages go to `messages` (a header that cannot be read is not one of them).
    explicit EditorHeader(MessageSink& messages);
    ~EditorHeader() override;
    EditorHeader(const EditorHeader&) = delete;
    EditorHeader& operator=(const EditorHeader&) = delete;

    // A new model of the file; false when the file cannot be opened or gave no header. Nothing is told to the
    // user: why the header could not be read is LoadFailure().
    bool LoadFile(const std::string& path) override;
    // Why the last load failed: the file could not be opened, or the model's cause (dcm2xml's words among it),
    // said without naming the file where the model can.
    std::string LoadFailure() const override { return m_failure; }
    std::string GetTagValue(const std::string& group, const std::string& element) override;
    // The XML of the last load: a file of the temporary folder of this header's own, gone with the next load.
    std::string XmlPath() const override;

private:
    MessageSink& m_messages;
    std::unique_ptr<DicomEditorModel> m_model;
    std::string m_failure;
};
