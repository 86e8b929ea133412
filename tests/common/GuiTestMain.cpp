// main() of the window tests: one application object for the whole program, numbers with '.'. An exception
// that escapes into the event loop fails the running test.
#include "imageview/qt/GuardedApplication.h"

#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

struct FailingSink final : MessageSink {
    MessageAnswer show(MessageKind, std::string_view text, std::string_view) override
    {
        ADD_FAILURE() << "escaped into the event loop: " << text;
        return MessageAnswer::Cancel;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    GuardedApplication app(argc, argv);
    FailingSink failing;
    app.setMessageSink(&failing);
    std::setlocale(LC_NUMERIC, "C");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
