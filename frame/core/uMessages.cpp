/*
 * Keeps the main window in one file-level pointer and delivers each message by calling the
 * receiver's handler directly.
 */
#include "frame/core/uMessages.h"

namespace {
MessageReceiver* g_main = nullptr;
}

void SetMainMessageReceiver(MessageReceiver* receiver)
{
    g_main = receiver;
}

MessageReceiver* MainMessageReceiver()
{
    return g_main;
}

intptr_t SendMessageToMain(WindowMessage msg, intptr_t wParam, intptr_t lParam)
{
    return SendMessageTo(g_main, msg, wParam, lParam);
}

intptr_t SendMessageTo(MessageReceiver* receiver, WindowMessage msg, intptr_t wParam, intptr_t lParam)
{
    // A null receiver answers 0, so a send before the main window registers does nothing.
    return receiver ? receiver->handleMessage(msg, wParam, lParam) : 0;
}
