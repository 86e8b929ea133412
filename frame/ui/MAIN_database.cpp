// The archive in the main window: the archive search window (View > Archive, reopened at start) and the
// automatic backup of a grown archive at start.
#include "archive/core/uLocalDB.h"
#include "platform/UiText.h"
#include "archive/core/uMediaBurn.h"
#include "archive/ui/uDatabase.h"
#include "archive/ui/uDicomDictionary.h"
#include "archive/ui/uMediaBurnForm.h"
#include "archive/ui/uNetDicomWindow.h"
#include "frame/core/ConversionError.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"

#include <filesystem>

namespace {

double decimalSetting(const std::string& text)
{
    double value = 0;
    if (!TryParseDouble(text, value))
        throw ConversionError::notFloat(text);
    return value;
}

} // namespace

QWidget* TMainForm::MakeDatabaseWindow()
{
    TDatabase::Hooks hooks;
    hooks.archive = [this] { return LocalDB(); };
    hooks.basket = [this] { return ShowPreviewBasket(); };
    // The dictionary the search opens for an insert is the main window's, docked.
    hooks.makeDictionary = [this](QWidget* owner) { return DictionaryFor(owner); };
    hooks.remoteSearch = [this](const std::string& patientName, const std::string& patientId) {
        RemotePatientSearch(patientName, patientId);
    };
    return new TDatabase(Messages(), std::move(hooks), this);
}

bool TMainForm::CheckArchiveThreshold()
{
    if (!ConfFile->GetLocalDbThresholdActive() && !ConfFile->GetLocalDbThresholdActiveIso())
        return false;
    if (!m_localDb)
        return false;
    const double maxDim = decimalSetting(ConfFile->GetLocalDbMaxDim());
    const double medium = decimalSetting(ConfFile->GetLocalDbThreshold());
    const double excess = static_cast<double>(m_localDb->GetArchiveSizeMiB()) - maxDim;
    if (excess < medium || MediaBurnWindow())
        return false;
    TAutomaticRun run = TMediaBurn::BackupRunSettings(*ConfFile);
    std::vector<std::string> names;
    m_localDb->SelectBackupFiles(names);
    if (names.empty()) {
        // The selection stops before a file larger than a medium, or finds nothing left: no run can start.
        Messages().warning(UiText(9732, "The automatic backup cannot start: the first file to save is larger than a medium, or nothing is left to save."));
        return false;
    }
    int32_t firstMedium = 1;
    if (!TryParseInt32(m_localDb->GetNextMediaId(), firstMedium))
        firstMedium = 1;
    run.FirstMediumNumber = firstMedium;
    TMediaBurnForm* burn = NewMediaBurnWindow();
    if (!burn)
        return false;
    // Each medium made records its own files as backed up, with the medium's number.
    burn->Run().MediumBackedUp = [this, burn, firstMedium](int k) {
        try {
            const auto& media = burn->Run().Media();
            if (!m_localDb || k < 0 || k >= static_cast<int>(media.size()))
                return;
            std::vector<std::string> onMedium;
            for (const TMediumFile& file : media[static_cast<size_t>(k)].Files)
                onMedium.push_back(std::filesystem::path(file.Path).filename().string());
            m_localDb->MarkBackupDone(firstMedium + k, &onMedium);
        } catch (const std::exception& e) {
            Messages().error(e.what());
        }
    };
    return burn->StartAutomaticRun(run, m_localDb->GetImagesFolderPath(), names);
}

// The archive search has sent WM_SHOW_NET_DICOM: the network window is shown.
void TMainForm::RemotePatientSearch(const std::string& patientName, const std::string& patientId)
{
    auto* network = qobject_cast<TNetDicomWindow*>(FindToolWindow(ToolWindow::NetDicom));
    if (!network)
        return;
    network->ResetQueryFilters();
    network->SetPatientFilter(patientName, patientId);
    network->actToolBarQRAutoExecute();
}
