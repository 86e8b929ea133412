#pragma once
// Runs a piece of work on the GUI thread and waits for it: the worker threads of the job runner reach the
// windows only through this. The windows implement it with a blocking queued call; tests call directly.
#include <functional>

class GuiDispatcher {
public:
    virtual ~GuiDispatcher() = default;
    virtual void runOnGuiThread(const std::function<void()>& work) = 0;
};

class DirectGuiDispatcher final : public GuiDispatcher {
public:
    void runOnGuiThread(const std::function<void()>& work) override { work(); }
};
