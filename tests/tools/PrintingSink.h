#pragma once
// The message sink of the probes that run windows: every message printed to standard output as it comes, as
// "MESSAGE: text", and answered OK.
#include "platform/MessageSink.h"

#include <cstdio>

class PrintingSink final : public MessageSink {
public:
    MessageAnswer show(MessageKind, std::string_view text, std::string_view = {}) override
    {
        std::printf("MESSAGE: %.*s\n", static_cast<int>(text.size()), text.data());
        std::fflush(stdout);
        return MessageAnswer::Ok;
    }
};
