#pragma once
// Holds the image operations of one operation list (an image window's) that start while it lives at their start,
// until release(): an operation then outlasts whatever the test looks at meanwhile (its progress box, the player
// held), however fast or loaded the machine. A minute at most, so a test that never releases fails instead of
// hanging. The list must outlive it.
#include "imageview/engine/OperationList.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace kxtest {

class HeldOperations {
public:
    explicit HeldOperations(OperationList& operations) : m_operations(operations)
    {
        operations.SetJobGate([state = m_state] {
            std::unique_lock lock(state->mutex);
            state->released.wait_for(lock, std::chrono::minutes(1), [&] { return state->open; });
        });
    }
    ~HeldOperations()
    {
        release();
        m_operations.SetJobGate({});
    }
    HeldOperations(const HeldOperations&) = delete;
    HeldOperations& operator=(const HeldOperations&) = delete;

    // The operations held go on, and those that start afterwards start at once.
    void release()
    {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->open = true;
        }
        m_state->released.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable released;
        bool open = false;
    };
    OperationList& m_operations;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace kxtest
