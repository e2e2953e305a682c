#pragma once
// The main window in Qt: it draws the controls of the design, passes what the user does
// to the form model, and shows what the model decides.
#include <QWidget>
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "FormLayout.h"
#include "FormModel.h"

class QComboBox;
class QFileDialog;
class QLineEdit;
class QProgressBar;
class QPushButton;
class ModalRunner;

class TFormMain : public QWidget, private quillmark::FormView {
    Q_OBJECT
public:
    // The settings file is found from the executable named here (SettingsFileLocation).
    TFormMain(ModalRunner& modals, const QString& executablePath, QWidget* parent = nullptr);
    ~TFormMain() override;

    quillmark::FormModel& Model() { return *FModel; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // FormView
    void ShowText(quillmark::TextField field, const std::string& text) override;
    void ShowResetMode(int index) override;
    void ShowButtons(const quillmark::ActionButtons& buttons) override;
    void ShowBusy(bool busy) override;
    void ShowProgress(std::int32_t current, std::int32_t total) override;
    void ShowInformation(const std::string& text) override;
    void ShowErrorReport(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    void PostToWindowThread(std::function<void()> call) override;
    void CloseWindow() override;
    void HandleEventsUntil(const std::function<bool()>& done) override;

    void CreateComponents();
    QWidget* CreateControl(const quillmark::ControlDesign& design);
    void ConnectHandlers();
    quillmark::WindowSize Size() const;
    // The screen's work area, less the window's frame, so that sizes are client sizes.
    quillmark::WindowRect WorkArea() const;
    void Place(const quillmark::WindowRect& placement);

    void ButtonBrowseFileInputClick();
    void ButtonBrowseFileOutputClick();
    void ButtonBrowseCubeProgPathClick();
    void ButtonPatchClick();
    void ButtonUploadClick();
    void BrowseFile(QFileDialog& dialog, quillmark::TextField field);
    QLineEdit& Edit(quillmark::TextField field) const { return *FEdits[static_cast<std::size_t>(field)]; }

    ModalRunner& FModals;
    QString FExecutablePath;
    // Whether the view shows the busy state: the wait cursor is set once and taken once.
    bool FBusyShown = false;
    std::vector<std::pair<QWidget*, const quillmark::ControlDesign*>> FPlaced;

    std::array<QLineEdit*, quillmark::kTextFieldCount> FEdits{};
    QPushButton* ButtonBrowseFileInput = nullptr;
    QPushButton* ButtonBrowseFileOutput = nullptr;
    QPushButton* ButtonBrowseCubeProgPath = nullptr;
    QComboBox* ComboBoxResetMode = nullptr;
    QPushButton* ButtonPatch = nullptr;
    QPushButton* ButtonUpload = nullptr;
    QPushButton* ButtonAbout = nullptr;
    QProgressBar* ProgressBarProcedure = nullptr;
    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;

    // Made after the controls, which it fills at once.
    std::unique_ptr<quillmark::FormModel> FModel;
};
