#pragma once
// TCalibrationX: the tool window in which the user calibrates an image by hand. A line of known real length
// measured on the image gives the physical size of one pixel (real distance / pixel distance), which Apply
// gives the image window as its pixel width, height or both, with units, a spatial format and a data type
// chosen from the ultrasound-region name lists. Calibrations are kept in the archive database and linked to
// images by SOP Instance UID; the second page lists the kept ones.
//
// The window stays bound to the image window it was made for and that window's calibration. Once that image
// window has closed the window keeps its values and its commands are disabled.
#include "imageview/engine/LengthCalibration.h"

#include <QDockWidget>
#include <QPointer>

#include <memory>

class CalibrationStore;
class MessageSink;
class QAction;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QTableWidget;
class QTabWidget;
class QToolBar;
class TDicomImage;

class TCalibrationX : public QDockWidget {
    Q_OBJECT
public:
    // Bound to the image window (none: no image) and its calibration; its own connection to the program
    // folder's KX_Viewer.s3db. Conversion and database errors go to `messages`.
    TCalibrationX(MessageSink& messages, TDicomImage* image, QWidget* parent = nullptr);
    ~TCalibrationX() override;

    TDicomImage* Image() const { return m_image; }
    // The tbl_calibration row the values belong to: -1 none chosen yet, 0 after a region copy or a deletion.
    int32_t CalibrationId() const { return m_calibrationId; }

    // The pixel distance: the length of the image's measured line.
    void SetMeasuredDistance(double value);
    // Starts from the bound calibration's region.
    void LoadFromRegion();
    // The stored calibrations again.
    void RefreshGrid();
    // Links the current stored calibration to an image (only for a stored one).
    void StoreImageLink(const std::string& sopInstanceUid);
    // The direction the radio buttons choose.
    CalibrationDirection Direction() const;

    // Handlers of the direction buttons, the distance edits, the lists and the stored-calibrations grid (a
    // double click on `row`).
    void btnXClick();
    void btnYClick();
    void btnXYClick();
    void txtDistPixelChange();
    void txtDistRealChange();
    void txtPhysicalUnitsDirectionChange();
    void CalibrationGridDblClick(int row);

    QAction* actApply = nullptr;
    QAction* actGet = nullptr;
    QAction* actReset = nullptr;
    QAction* actAddDb = nullptr;
    QAction* actDelDb = nullptr;

    QTabWidget* Pages = nullptr;
    QRadioButton* btnX = nullptr;
    QRadioButton* btnY = nullptr;
    QRadioButton* btnXY = nullptr;
    QLineEdit* txtDistPixel = nullptr;
    QLineEdit* txtDistReal = nullptr;
    QLineEdit* txtPhysicalDelta = nullptr;
    QComboBox* txtPhysicalUnitsDirection = nullptr;
    QComboBox* txtRegionSpatialFormat = nullptr;
    QComboBox* txtRegionDataType = nullptr;
    QTableWidget* CalibrationGrid = nullptr;

protected:
    bool event(QEvent* event) override;

private:
    void buildForm();
    void initLanguage();
    void actApplyExecute();
    void actResetExecute();
    void actAddDbExecute();
    void actDelDbExecute();
    void distancesChanged();
    // Shows a direction's delta (when both distances are empty) and the calibration's names in the lists.
    void showDirection(bool deltaY, bool unitsY);
    void setDatabaseButtons(bool add, bool remove);
    void imageGone();
    // The window's own connection to the archive, opened again when it could not be opened before.
    CalibrationStore& store();

    MessageSink& m_messages;
    QPointer<TDicomImage> m_image;
    std::unique_ptr<CalibrationStore> m_store;
    int32_t m_calibrationId = -1;
    QToolBar* m_toolBar = nullptr;
};
