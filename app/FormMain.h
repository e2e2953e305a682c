#pragma once
// The main window: every control of the tool, the handlers of its events, the enabling
// rule of "Patch" and "Upload", and the operations the two procedures call back.
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

#include "AnchoredControls.h"
#include "ProcedureHost.h"

class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class AddressKeyFilter;
class ModalRunner;

class TFormMain : public QWidget, public quillmark::ProcedureHost {
    Q_OBJECT
public:
    // The settings file is found from the executable named here (SettingsFileLocation).
    TFormMain(ModalRunner& modals, const QString& executablePath, QWidget* parent = nullptr);
    ~TFormMain() override;

    // ProcedureHost: the window shows no progress lines, so a line is taken and dropped;
    // the bottom row's progress bar shows while the window is busy.
    void Log(const std::string& line) override;
    void SetBusy(bool value) override;
    void ShowInformation(const std::string& text) override;

    void UpdateButtons();
    void LoadSettings(const QString& fileName);
    void SaveSettings();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateComponents();
    QLabel* CreateLabel(const char* name, const char* text, int top, int width);
    QLineEdit* CreateEdit(const char* name, const QRect& rect, Anchors anchors, int typingLimit = 0);
    QPushButton* CreateButton(const char* name, const char* caption, const QRect& rect, Anchors anchors);
    void ConnectHandlers();
    void CentreOnScreen();

    void FormCreate();
    void FormShow();
    void FormClose();
    void ButtonBrowseFileInputClick();
    void ButtonBrowseFileOutputClick();
    void ButtonBrowseCubeProgPathClick();
    void ButtonAboutClick();
    void ButtonPatchClick();
    void ButtonUploadClick();

    // Runs one event handler; an exception that leaves it ends in the standard error
    // report and the window goes on. False when the handler failed.
    bool RunHandler(const std::function<void()>& handler);
    std::function<void()> Handler(void (TFormMain::*method)());
    void ShowErrorReport(const QString& message);
    void BrowseFile(QFileDialog& dialog, QLineEdit& field);
    // Enabled when nothing is missing; otherwise the tooltip lists what is, one per line.
    static void EnableWithReasons(QPushButton& button, const QStringList& missing);
    QString SettingsPath() const;

    // The fields of one column of the four file system or firmware rows, row 1 first.
    using RowFields = std::array<QLineEdit*, 4>;
    RowFields FileSystemAddrFields() const;
    RowFields FileSystemSizeFields() const;
    RowFields FirmwareAddrFields() const;
    RowFields FirmwareNameFields() const;

    // The 19 text fields with their settings keys and first-start values, in the order in
    // which they are emptied, read and written.
    struct TextSetting {
        const char* key;
        QLineEdit* TFormMain::*field;
        QString defaultValue;
    };
    static std::vector<TextSetting> TextSettings();

    ModalRunner& FModals;
    QString FExecutablePath;
    bool FBusy = false;
    AnchoredControls FAnchors;
    AddressKeyFilter* FAddressKeyFilter;

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label10;
    QLabel* Label11;
    QLabel* Label4;
    QLabel* Label3;
    QLabel* Label6;
    QLabel* Label9;
    QLabel* Label7;
    QLabel* Label12;
    QLabel* Label13;
    QLabel* Label14;

    QLineEdit* EditFileInput;
    QPushButton* ButtonBrowseFileInput;
    QLineEdit* EditFileOutput;
    QPushButton* ButtonBrowseFileOutput;
    QLineEdit* EditCubeProgPath;
    QPushButton* ButtonBrowseCubeProgPath;
    QComboBox* ComboBoxResetMode;
    QLineEdit* EditFileSystemAddr1;
    QLineEdit* EditFileSystemSize1;
    QLineEdit* EditFileSystemAddr2;
    QLineEdit* EditFileSystemSize2;
    QLineEdit* EditFileSystemAddr3;
    QLineEdit* EditFileSystemSize3;
    QLineEdit* EditFileSystemAddr4;
    QLineEdit* EditFileSystemSize4;
    QLineEdit* EditFirmwareAddr1;
    QLineEdit* EditFirmwareName1;
    QLineEdit* EditFirmwareAddr2;
    QLineEdit* EditFirmwareName2;
    QLineEdit* EditFirmwareAddr3;
    QLineEdit* EditFirmwareName3;
    QLineEdit* EditFirmwareAddr4;
    QLineEdit* EditFirmwareName4;
    QPushButton* ButtonPatch;
    QPushButton* ButtonUpload;
    QPushButton* ButtonAbout;
    QProgressBar* ProgressBarProcedure;

    QFileDialog* OpenDialog1;
    QFileDialog* SaveDialog1;
};
