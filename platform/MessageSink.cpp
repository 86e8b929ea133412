/*
 * Prints each message to standard error, ignoring kind and caption, returning the fixed answer.
 */
#include "platform/MessageSink.h"

#include <cstdio>

MessageAnswer StderrMessageSink::show(MessageKind, std::string_view text, std::string_view)
{
    std::fprintf(stderr, "MESSAGE: %.*s\n", static_cast<int>(text.size()), text.data());
    return m_answer;
}
