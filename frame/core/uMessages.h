#pragma once
// The private window messages of KX_Viewer, with their fixed numbers, and synchronous delivery.
// A message goes to a receiver (the main window, or the window that started a job) and returns when the
// receiver has handled it. Paths never travel in the parameters: they go in the globals of uFunctions.
// Delivery must happen on the GUI thread; workers get there through a GuiDispatcher first.
#include <cstdint>

enum WindowMessage : uint32_t {
    WM_APP_BASE = 0x8000,
    WM_JOB_FINISHED = 0x8005,
    WM_IMAGE_ACTIVATED = 0x8065,
    WM_IMAGE_DEACTIVATED = 0x8066,
    WM_DICOMDIR_CLOSED = 0x8067,
    WM_OPEN_DICOMDIR = 0x8068,
    WM_STORESCU_LINE = 0x8069,
    WM_STORESCP_LINE = 0x806A,
    WM_MOVESCU_LINE = 0x806B,
    WM_FINDSCU_LINE = 0x806C,
    WM_IMAGE_MOUSE_DOWN = 0x806D,
    WM_IMAGE_MOUSE_UP = 0x806E,
    WM_IMAGE_CLOSED = 0x806F,
    WM_OPEN_IMAGE_PATH = 0x8070,
    WM_IMAGE_MOUSE_ENTER = 0x8071,
    WM_IMAGE_MOUSE_LEAVE = 0x8072,
    WM_IMAGE_SLICE_CHANGED = 0x8073,
    WM_MKISOFS_LINE = 0x8096,
    WM_CDRECORD_LINE = 0x8097,
    WM_HEADER_MODALITY = 0x80C8,
    WM_HEADER_US_REGION = 0x80C9,
    WM_OPEN_IN_EDITOR = 0x80CA,
    WM_PREVIEW_ADDED = 0x80FA,
    WM_PREVIEW_REMOVED = 0x80FB,
    WM_CALIBRATION_GET = 0x812C,
    WM_CALIBRATION_APPLIED = 0x812D,
    WM_CHRONOLOGY_SELECT = 0x815E,
    WM_CHRONOLOGY_DELETE = 0x815F,
    WM_PRINT_QUEUE_ADDED = 0x8190,
    WM_SELECT_NO_TOOL = 0x81C3,
    WM_USER_ACTIVITY = 0x81C4,
    WM_BURN_FINISHED = 0x81F4,
    WM_BURN_STARTED = 0x81F5, // wParam 1: a run in the window the burn command shows; 0: an automatic run
    WM_BURN_BUTTON_ENABLE = 0x81F6,
    WM_SHOW_NET_DICOM = 0x8258,
    WM_WINDOW_CHANGED = 0x8320,
    WM_LEVEL_CHANGED = 0x8321,
};

// A window that handles messages: the main window, or a window that starts jobs.
class MessageReceiver {
public:
    virtual ~MessageReceiver() = default;
    virtual intptr_t handleMessage(WindowMessage msg, intptr_t wParam, intptr_t lParam) = 0;
};

// The application's main window; none until it registers itself (and again none when it goes).
void SetMainMessageReceiver(MessageReceiver* receiver);
MessageReceiver* MainMessageReceiver();

// Sends to the main window and returns its answer; 0 when there is no main window.
intptr_t SendMessageToMain(WindowMessage msg, intptr_t wParam = 0, intptr_t lParam = 0);
// Sends to a given receiver; 0 when it is null.
intptr_t SendMessageTo(MessageReceiver* receiver, WindowMessage msg, intptr_t wParam = 0, intptr_t lParam = 0);
