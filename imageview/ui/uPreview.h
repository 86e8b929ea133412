#pragma once
// TPreview: the preview basket, a dockable tool window that collects image files as thumbnails. The user fills
// it from a file dialog or a whole folder, removes items or empties it, opens an item in an image window with
// a double click, and imports every item into the local archive. Other windows fill it by path and read its
// list (disc authoring, the DICOM network window, the print queue).
//
// The basket hosts a display engine of its own: every file is first loaded into it, and a thumbnail is a
// full-size copy of the picture the engine made. The engine draws no caption and no overlay, its zoom stays
// 100 percent, and its size checks cover unfragmented JPEG 2000 data too. The batch converter uses the same
// engine through the DCM properties to show and save frames.
//
// An item's path is the tool tip of its thumbnail; the thumbnails, in the order of adding, are the children
// of the flow panel. The window tells the main window about its contents (WM_PREVIEW_ADDED,
// WM_PREVIEW_REMOVED) and asks it to open an item (WM_OPEN_IMAGE_PATH with PreviewOpenPath). GUI thread only.
#include "imageview/engine/DisplayEngine.h"
#include "platform/MessageSink.h"

#include <QDockWidget>
#include <QImage>
#include <QList>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MessageSink;
class QAction;
class QScrollArea;
class QToolBar;
class QToolButton;
class TLocalDB;

// One item of the basket: its picture, scaled down to fit the cell when larger, keeping its aspect ratio.
class PreviewThumbnail final : public QWidget {
    Q_OBJECT
public:
    PreviewThumbnail(QImage picture, const std::string& path, QWidget* parent);
    const std::string& path() const { return m_path; }
    // The picture at full size, as the engine made it.
    const QImage& picture() const { return m_picture; }

signals:
    void clicked();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QImage m_picture;
    std::string m_path;
};

class TPreview final : public QDockWidget, private EngineHost {
    Q_OBJECT
public:
    // The engine's messages and those of saving and importing go to `messages`. Importing goes into
    // `archive`; without one the import command is off.
    TPreview(MessageSink& messages, TLocalDB* archive, QWidget* parent = nullptr);
    // A basket used only for its engine, never shown (the batch converter's when the program has no basket):
    // it is not the program's basket and leaves the INI Load flag alone.
    static std::unique_ptr<TPreview> MakeHiddenEngine(MessageSink& messages);
    ~TPreview() override;

    // ---- Published properties ---------------------------------------------------------------------------
    // Writing the file name loads the file into the basket's engine (no item is added).
    QString DCMfilename() const;
    void setDCMfilename(const QString& name);
    // Set before loading for a quiet try: a file that cannot be shown then clears it instead of a message.
    bool DCMerrorRead() const { return m_engine.DCMerrorRead; }
    void setDCMerrorRead(bool on) { m_engine.DCMerrorRead = on; }
    // A batch's reads: a quiet load tells nothing at all, the readers' and decoders' messages included; what
    // was said of why a file cannot be shown is kept (LoadRefusalCause).
    void setQuietMessages(bool on) { m_silentQuietTries = on; }
    // What was said of why the last quiet load of a batch failed; empty when nothing was.
    const std::string& LoadRefusalCause() const { return m_engine.RefusalCause; }
    // The slice asked for last was shown (DisplayEngine::SliceFailed is off).
    bool SliceShown() const { return !m_engine.SliceFailed; }
    // YBR 4:2:2 data read as grey-compatible (set at creation).
    bool DCMYBRflag() const { return m_engine.Header.YBRflag; }
    void setDCMYBRflag(bool on) { m_engine.Header.YBRflag = on; }
    // Off at creation; writing redisplays the slice shown.
    bool DCMoverlayOn() const { return m_engine.DCMoverlayOn; }
    void setDCMoverlayOn(bool on);
    int DCMimageSlices() const { return m_engine.ImageSlices(); }
    // The slice shown, from 1. Writing shows that slice; a value above the count changes nothing, one below 1
    // shows slice 1.
    int DCMslice() const { return m_engine.DCMslice; }
    void setDCMslice(int slice);
    int DCMimageHt() const { return m_engine.Header.YDim; }
    int DCMimageWid() const { return m_engine.Header.XDim; }
    // Saves the engine's picture by the name's extension: JPEG, JPEG 2000 or (any other) a Windows bitmap
    // under the name as it stands. False, after saying why, when no file was written.
    bool Set_DCMsaveToFile(const QString& fileName);
    // Loads the file quietly (DCMerrorRead set, then DCMfilename): true when it made a picture of its own.
    bool LoadQuietly(const QString& fileName);

    // ---- For other windows ------------------------------------------------------------------------------
    // Adds each file not yet in the basket: the path is prefix + name as they stand (no separator is put
    // between). A file that cannot be read is reported and gets no thumbnail.
    void AddFiles(const std::vector<std::string>& names, const std::string& prefix);
    // Adds one file unless the basket has it.
    void AddFile(const std::string& path);
    // Removes the first item of that path, selected or not; the selection is kept.
    void RemoveFile(const std::string& path);
    // Appends every item's path, in basket order (the list disc authoring and the network send use).
    void GetFileList(std::vector<std::string>& list) const;
    std::vector<std::string> FileList() const;
    bool IsEmpty() const { return m_thumbnails.isEmpty(); }
    int GetCount() const { return static_cast<int>(m_thumbnails.size()); }
    // The sum of the sizes in bytes of the items' files.
    int64_t GetTotalSize() const;
    // True when an item's path equals the text exactly (case counts).
    bool Contains(const std::string& path) const;

    // ---- The commands -----------------------------------------------------------------------------------
    // What actAddImage and actOpenFolder do once their dialogs have given a file or a folder: a file is added
    // even when the basket has it, and becomes the selection; a folder adds each of its files that is an
    // image, by name without regard to case, silently passing over the others.
    void AddImage(const std::string& path);
    void OpenFolder(const std::string& folder);

    QAction* actOpenFolder = nullptr;
    QAction* actEmptyPreview = nullptr;
    QAction* actAddImage = nullptr;
    QAction* actDelImage = nullptr;
    QAction* actImportImagesDb = nullptr;

    // The thumbnail clicked last (or the last item after adding through the file dialog or deleting): its
    // index among the thumbnails, -1 for none, and its path.
    int SelectedIndex() const { return m_selectedIndex; }
    const std::string& SelectedPath() const { return m_selectedPath; }
    // The folder chosen last with actOpenFolder.
    const std::string& LastFolder() const { return m_lastFolder; }
    // The thumbnails in basket order, and the panel they flow in.
    const QList<PreviewThumbnail*>& Thumbnails() const { return m_thumbnails; }
    QWidget* FlowPanel() const { return m_flowPanel; }

    // Hints of the tool buttons from the text table.
    void SetHints();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // EngineHost
    PictureSize clientSize() const override;
    void pictureChanged(const Picture& picture, PictureSize control) override;
    bool checksUnfragmentedJpeg2000() const override { return true; }
    bool quietTriesAreSilent() const override { return m_silentQuietTries; }
    bool quietTriesKeepTheCause() const override { return m_silentQuietTries; }

    struct HiddenEngine {};
    TPreview(MessageSink& messages, HiddenEngine);
    void buildForm();
    void FormCreate();
    // Loads a file into the engine, quietly or not. The item's path (the name the engine read back) when the
    // file made a picture; empty otherwise.
    std::string loadForBasket(const std::string& path, bool quiet);
    void AddThumbnail(const std::string& path);
    // AddFile: false when the file is not in the basket and could not be added.
    bool addUnlessThere(const std::string& path);
    // Removes item `index` and tells the main window.
    void removeItem(int index);
    int indexOf(const std::string& path) const;
    // Places the thumbnails in the flow panel and sizes it to them (what scrolls).
    void FlowPanelResize();

    void actAddImageExecute();
    void actOpenFolderExecute();
    void actDelImageExecute();
    void actEmptyPreviewExecute();
    void actImportImagesDbExecute();
    void OnClickImageInPreview(PreviewThumbnail* thumbnail);
    void OnDblClickImageInPreview(PreviewThumbnail* thumbnail);

    // What the engine says goes to the user, or, while a list of files is added, is kept for one message.
    class EngineMessages final : public MessageSink {
    public:
        explicit EngineMessages(MessageSink& user) : m_user(user) {}
        MessageAnswer show(MessageKind kind, std::string_view text, std::string_view caption = {}) override;
        std::vector<std::string>* kept = nullptr;

        // While it lives, what the engine says is kept in `into`.
        class Keeping {
        public:
            Keeping(EngineMessages& messages, std::vector<std::string>& into) : m_messages(messages)
            {
                m_messages.kept = &into;
            }
            ~Keeping() { m_messages.kept = nullptr; }
            Keeping(const Keeping&) = delete;
            Keeping& operator=(const Keeping&) = delete;

        private:
            EngineMessages& m_messages;
        };

    private:
        MessageSink& m_user;
    };

    MessageSink& m_messages;
    bool m_silentQuietTries = false;
    TLocalDB* m_archive;
    EngineMessages m_engineMessages;
    DisplayEngine m_engine;
    bool m_pictureMade = false; // the engine made a picture since the last load began

    QScrollArea* ScrollBox = nullptr;
    QWidget* m_flowPanel = nullptr;
    QToolBar* ToolBar = nullptr;
    QList<PreviewThumbnail*> m_thumbnails;
    int m_selectedIndex = -1;
    std::string m_selectedPath;
    std::string m_lastFolder;
};

// The program's one basket: the one made last that still exists; none before the first is made.
TPreview* PreviewBasket();
