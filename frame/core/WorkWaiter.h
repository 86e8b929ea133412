#pragma once
// How the GUI thread waits for work that runs on another thread (reading a large header: dcm2xml and its XML):
// the windows show a busy box with a Cancel button once the work takes a while; the core folders, without a
// window, block until it is done.
#include <string>

// Work on another thread, seen by the one that waits for it.
class WaitedWork {
public:
    virtual ~WaitedWork() = default;
    virtual bool Finished() const = 0;
    // Asks the work to stop; it still ends by itself (Finished), soon.
    virtual void Cancel() = 0;
};

class WorkWaiter {
public:
    virtual ~WorkWaiter() = default;
    // Returns once `work` has finished. `what` says to the user what is being done ("Reading the header of ...");
    // the user's Cancel calls work.Cancel().
    virtual void Wait(WaitedWork& work, const std::string& what) = 0;
};
