#include "FormModel.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <span>
#include <thread>
#include <utility>

#include "BoxTexts.h"
#include "DeviceBackup.h"
#include "Error.h"
#include "FormPaths.h"
#include "FormSettings.h"
#include "ImageParts.h"
#include "PatchProcedure.h"
#include "Paths.h"
#include "PrivateCopy.h"
#include "RunProcedure.h"
#include "UploadAdvice.h"
#include "UploadImage.h"
#include "UploadProcedure.h"

namespace quillmark {

// Passes every call of the procedure's thread on to the window's thread as a posted call
// with its own copy of the arguments.
class FormModel::WorkerHost : public ProcedureHost {
public:
    explicit WorkerHost(FormModel& model) : FModel(model) {}

    void Log(const std::string& line) override {
        Post([line](FormModel& model) { model.Log(line); });
    }
    void SetBusy(bool busy) override {
        Post([busy](FormModel& model) { model.SetBusy(busy); });
    }
    void ShowInformation(const std::string& text) override {
        Post([text](FormModel& model) { model.ShowInformation(text); });
    }
    void ShowProgress(const ProcedureProgress& progress) override {
        Post([progress](FormModel& model) { model.ShowProgress(progress); });
    }
    // Asked from the upload's thread; the phase is an atomic.
    bool WriteStarts() override { return FModel.FUploadPhase.WriteStarts(); }
    bool CancelRequested() const override { return FModel.FUploadPhase.CancelRequested(); }

private:
    template <typename Call>
    void Post(Call call) {
        FModel.FView.PostToWindowThread([&model = FModel, call] { call(model); });
    }

    FormModel& FModel;
};

FormModel::FormModel(FormView& view, std::string executablePath)
    : FView(view), FExecutablePath(std::move(executablePath)) {
    for (const TextField field : AllTextFields()) PutText(field, std::string());
    // The fields were empty already, so no change of a path field may have set the buttons.
    UpdateButtons();
    ResetModeChanged(0);
    FView.ShowResetMode(0);
}

const std::string& FormModel::Text(TextField field) const { return FTexts[static_cast<std::size_t>(field)]; }

void FormModel::PutText(TextField field, const std::string& text) {
    FTexts[static_cast<std::size_t>(field)] = text;
    FPutting = field;
    FView.ShowText(field, text);
    FPutting.reset();
    if (IsPathField(field)) UpdateButtons();
}

void FormModel::TextChanged(TextField field, const std::string& text) {
    // What the view shows of a text the model put there may be less than the text.
    if (FPutting == field) return;
    FTexts[static_cast<std::size_t>(field)] = text;
    if (IsPathField(field)) UpdateButtons();
}

void FormModel::ResetModeChanged(int index) { FResetMode = index; }

bool FormModel::RunHandler(const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const std::exception& error) {
        FView.ShowErrorReport(ErrorReportText(error.what()));
        return false;
    }
}

std::string FormModel::SettingsPath() const { return SettingsFileLocation(FExecutablePath); }

FormModel::Shown FormModel::FormShow(WindowSize current, WindowSize minimum, WindowRect workArea) {
    Shown shown{PlaceWindow(current, minimum, workArea)};
    if (SettingsPath().empty()) {
        // Said once: the close then keeps nothing without a word.
        FView.ShowInformation(NoSettingsKeptText());
        return shown;
    }
    RunHandler([&] {
        const FormValues values = LoadSettings(SettingsPath(), current);
        for (const TextField field : AllTextFields()) PutText(field, values.Text(field));
        // An index outside the list leaves no entry selected.
        const bool listed = values.resetMode >= 0 && values.resetMode < int(kResetModeNames.size());
        ResetModeChanged(listed ? values.resetMode : -1);
        FView.ShowResetMode(FResetMode);
        shown.placement = PlaceWindow(values.size, minimum, workArea);
        UpdateButtons();
        shown.focusPatch = FButtons.patch.enabled;
    });
    return shown;
}

bool FormModel::FormClose(WindowSize current) {
    if (FUploading) {
        FUploadPhase.RequestStop();
        FCloseAfterUpload = true;
        return false;
    }
    const std::string path = SettingsPath();
    if (path.empty()) return true;
    const auto save = [&] { SaveSettings(path, FormValues{FTexts, FResetMode, current}); };
    // After a failed save the user was told that closing again closes without saving: the
    // save is tried once more, and the window closes whatever it gives.
    if (FSaveFailed) {
        try {
            save();
        } catch (const std::exception&) {}
        return true;
    }
    try {
        save();
        return true;
    } catch (const std::exception& error) {
        FSaveFailed = true;
        FView.ShowErrorReport(ErrorReportText(error.what()) + "\n\n" + kCloseWithoutSavingText);
        return false;
    }
}

void FormModel::UpdateButtons() {
    FButtons =
        ComputeActionButtons(Text(TextField::FileInput), Text(TextField::FileOutput), Text(TextField::CubeProgPath));
    FView.ShowButtons(FButtons);
}

void FormModel::SetBusy(bool busy) {
    FView.ShowBusy(busy);
    UpdateButtons();
}

// The window shows no progress lines.
void FormModel::Log(const std::string&) {}

void FormModel::ShowInformation(const std::string& text) { FView.ShowInformation(text); }

// Until the run tells how far it is, the bar only shows that something is happening.
void FormModel::ShowProgress(const ProcedureProgress& progress) {
    if (progress.total <= 0)
        FView.ShowProgress(0, 0);
    else
        FView.ShowProgress(std::clamp(progress.done, 0, progress.total), progress.total);
}

void FormModel::ButtonAboutClick() { FView.ShowInformation(AboutText()); }

void FormModel::ButtonPatchClick(std::span<const std::uint8_t> payload) {
    RunHandler([&] {
        PatchFields fields;
        fields.FileInput = Text(TextField::FileInput);
        fields.FileOutput = Text(TextField::FileOutput);
        for (std::size_t row = 0; row < kRowCount; ++row) {
            fields.FileSystemAddr[row] = Text(FileSystemAddrField(row));
            fields.FileSystemSize[row] = Text(FileSystemSizeField(row));
            fields.FirmwareAddr[row] = Text(FirmwareAddrField(row));
            fields.FirmwareName[row] = Text(FirmwareNameField(row));
        }
        RunPatchProcedure(fields, payload, *this);
    });
}

namespace {

// Keeps the bytes the device held in the backup folder and tells where.
std::string KeepBackupText(std::span<const std::uint8_t> held) {
    const std::string folder = BackupFolder();
    if (folder.empty()) return "No backup of what the device held was kept: there is no user data folder.";
    const DeviceBackup backup = KeepBackup(folder, kUploadAddress, held);
    return (backup.KeptBefore ? "What the device held was kept before in " : "What the device held is kept in ") +
           backup.Path;
}

std::vector<unsigned> AllSectors(std::size_t size) {
    std::vector<unsigned> sectors((size + kFlashSectorSize - 1) / kFlashSectorSize);
    for (unsigned sector = 0; sector < sectors.size(); ++sector) sectors[sector] = sector;
    return sectors;
}

}  // namespace

void FormModel::ButtonUploadClick(std::span<const std::uint8_t> payload) {
    RunHandler([&] {
        const UploadImage image = ReadUploadImage(Text(TextField::FileOutput), payload);
        if (image.Check.Verdict != DumpVerdict::Patched && !FView.AskYesNo(UploadAnywayQuestion(image))) return;
        const PrivateCopy copy(image.Bytes);
        UploadFields fields;
        fields.ResetMode = FResetMode;
        fields.CubeProgPath = Text(TextField::CubeProgPath);
        fields.FileOutput = copy.Path();
        // What the device held is kept before the whole image is written over it, and the
        // closing box names the backup.
        const auto backup = std::make_shared<std::string>();
        fields.BeforeWrite = [backup](std::span<const std::uint8_t> held, ProcedureHost&) {
            *backup = KeepBackupText(held);
            return AllSectors(held.size());
        };
        fields.DoneText = [backup] { return "DONE\n\n" + *backup; };
        // The library may work for minutes, reporting little: the window keeps painting.
        // A close cancels the upload before its write; the window then just closes.
        try {
            RunOffWindowThread([&fields](ProcedureHost& host) {
                RunCancellable(host, [&fields](ProcedureHost& worker) { RunUploadProcedure(fields, worker); });
            });
        } catch (const Error& error) {
            // The report shows the message as ever, with the advice on a line of its own.
            const std::string advice = UploadAdvice(error.Kind());
            if (advice.empty()) throw;
            throw Error(ErrorReportText(error.what()) + "\nAdvice: " + advice);
        }
    });
    // A close that came meanwhile closes the window now that the run and its box are over.
    if (std::exchange(FCloseAfterUpload, false)) FView.CloseWindow();
}

void FormModel::RunOffWindowThread(const std::function<void(ProcedureHost&)>& procedure) {
    FUploadPhase.Restart();
    FUploading = true;
    struct Ended {
        bool& uploading;
        ~Ended() { uploading = false; }
    } ended{FUploading};
    WorkerHost worker(*this);
    std::exception_ptr failure;
    bool finished = false;
    // Joined on every way out, so that no thread outlives the objects it uses.
    std::jthread thread([&] {
        try {
            procedure(worker);
        } catch (...) {
            failure = std::current_exception();
        }
        // Last in the window thread's queue, behind every call the procedure posted.
        FView.PostToWindowThread([&finished] { finished = true; });
    });
    FView.HandleEventsUntil([&finished] { return finished; });
    thread.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace quillmark
