#include "FormMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "AddressKeyFilter.h"
#include "ApplicationStart.h"
#include "FirmwareFileDialog.h"
#include "HomebrewMenuResource.h"
#include "MessageBoxes.h"
#include "ModalRunner.h"
#include "PatchProcedure.h"
#include "PathText.h"
#include "ProcedureThread.h"
#include "TypingLimit.h"
#include "UploadProcedure.h"
#include "VendorLibraryLocation.h"
#include "VendorProgress.h"
#include "WindowFont.h"

namespace {

const QSize kClientSize(558, 371);
constexpr int kRowHeight = 21;
// The designed filter's two entries, each a display text with its pattern in parentheses;
// both list every file. "*" is that pattern here: Qt matches "*.*" only against names
// with a dot.
const QStringList kFirmwareNameFilters = {QStringLiteral("Game & Watch Firmware (*.bin) (*)"),
                                          QStringLiteral("All Files (*.*) (*)")};
const QString kCopyright = QStringLiteral("Copyright \u00A9 2025 the Quillmark developers");

constexpr Anchors kStay = Anchor::Left | Anchor::Top;
constexpr Anchors kWiden = Anchor::Left | Anchor::Top | Anchor::Right;
constexpr Anchors kFollowRight = Anchor::Top | Anchor::Right;
constexpr Anchors kFollowBottom = Anchor::Left | Anchor::Bottom;
constexpr Anchors kFollowCorner = Anchor::Right | Anchor::Bottom;
constexpr Anchors kWidenAtBottom = Anchor::Left | Anchor::Right | Anchor::Bottom;

void PrepareFirmwareFileDialog(QFileDialog& dialog, const QString& initialName) {
    // The dialogs show the display texts alone.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(kFirmwareNameFilters);
    dialog.selectNameFilter(dialog.nameFilters().first());
    dialog.setDefaultSuffix(QStringLiteral("bin"));
    dialog.selectFile(initialName);
}

// The vendor library's progress on the window's progress bar. Until the library tells
// how far it is, the bar only shows that something is happening.
class ProgressBarListener : public quillmark::VendorProgressListener {
public:
    explicit ProgressBarListener(QProgressBar& bar) : FBar(bar) {}
    void ProgressStarted() override { FBar.setRange(0, 0); }
    void ProgressAdvanced(std::int32_t current, std::int32_t total) override {
        if (total <= 0) return;
        FBar.setRange(0, total);
        FBar.setValue(std::clamp(current, 0, total));
    }

private:
    QProgressBar& FBar;
};

}  // namespace

TFormMain::TFormMain(ModalRunner& modals, const QString& executablePath, QWidget* parent)
    : QWidget(parent),
      FModals(modals),
      FExecutablePath(executablePath),
      FAnchors(kClientSize),
      FAddressKeyFilter(new AddressKeyFilter(this)) {
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QString::fromUtf8(kApplicationTitle));
    setFont(WindowFont());
    resize(kClientSize);
    CreateComponents();
    ConnectHandlers();
    FormCreate();
}

TFormMain::~TFormMain() = default;

QLabel* TFormMain::CreateLabel(const char* name, const char* text, int top, int width) {
    auto* label = new QLabel(QString::fromUtf8(text), this);
    label->setObjectName(QString::fromUtf8(name));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FAnchors.Place(label, QRect(8, top, width, kRowHeight), kStay);
    return label;
}

QLineEdit* TFormMain::CreateEdit(const char* name, const QRect& rect, Anchors anchors, int typingLimit) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromUtf8(name));
    if (typingLimit > 0) edit->setValidator(new TypingLimit(typingLimit, edit));
    FAnchors.Place(edit, rect, anchors);
    return edit;
}

QPushButton* TFormMain::CreateButton(const char* name, const char* caption, const QRect& rect,
                                     Anchors anchors) {
    auto* button = new QPushButton(QString::fromUtf8(caption), this);
    button->setObjectName(QString::fromUtf8(name));
    FAnchors.Place(button, rect, anchors);
    return button;
}

// Creates the components in tab order; the focus chain follows creation.
void TFormMain::CreateComponents() {
    Label1 = CreateLabel("Label1", "Input File", 8, 58);
    Label2 = CreateLabel("Label2", "Output File", 35, 58);
    Label10 = CreateLabel("Label10", "STM32CubeProg Path", 62, 105);
    Label11 = CreateLabel("Label11", "ST-LINK Reset Mode", 89, 105);
    Label4 = CreateLabel("Label4", "File System 1", 116, 105);
    Label3 = CreateLabel("Label3", "File System 2", 143, 105);
    Label6 = CreateLabel("Label6", "File System 3", 170, 105);
    Label9 = CreateLabel("Label9", "File System 4", 197, 105);
    Label7 = CreateLabel("Label7", "Firmware 1", 224, 105);
    Label12 = CreateLabel("Label12", "Firmware 2", 251, 105);
    Label13 = CreateLabel("Label13", "Firmware 3", 278, 105);
    Label14 = CreateLabel("Label14", "Firmware 4", 305, 105);

    EditFileInput = CreateEdit("EditFileInput", QRect(119, 8, 399, 21), kWiden);
    ButtonBrowseFileInput = CreateButton("ButtonBrowseFileInput", "...", QRect(524, 8, 26, 21), kFollowRight);
    EditFileOutput = CreateEdit("EditFileOutput", QRect(119, 35, 399, 21), kWiden);
    ButtonBrowseFileOutput = CreateButton("ButtonBrowseFileOutput", "...", QRect(524, 35, 26, 21), kFollowRight);
    EditCubeProgPath = CreateEdit("EditCubeProgPath", QRect(119, 62, 399, 21), kWiden);
    ButtonBrowseCubeProgPath =
        CreateButton("ButtonBrowseCubeProgPath", "...", QRect(524, 62, 26, 21), kFollowRight);

    ComboBoxResetMode = new QComboBox(this);
    ComboBoxResetMode->setObjectName(QStringLiteral("ComboBoxResetMode"));
    ComboBoxResetMode->setEditable(false);
    FAnchors.Place(ComboBoxResetMode, QRect(119, 89, 136, 21), kStay);

    EditFileSystemAddr1 = CreateEdit("EditFileSystemAddr1", QRect(119, 116, 65, 21), kStay, 8);
    EditFileSystemSize1 = CreateEdit("EditFileSystemSize1", QRect(190, 116, 65, 21), kStay, 8);
    EditFileSystemAddr2 = CreateEdit("EditFileSystemAddr2", QRect(119, 143, 65, 21), kStay, 8);
    EditFileSystemSize2 = CreateEdit("EditFileSystemSize2", QRect(190, 143, 65, 21), kStay, 8);
    EditFileSystemAddr3 = CreateEdit("EditFileSystemAddr3", QRect(119, 170, 65, 21), kStay, 8);
    EditFileSystemSize3 = CreateEdit("EditFileSystemSize3", QRect(190, 170, 65, 21), kStay, 8);
    EditFileSystemAddr4 = CreateEdit("EditFileSystemAddr4", QRect(119, 197, 65, 21), kStay, 8);
    EditFileSystemSize4 = CreateEdit("EditFileSystemSize4", QRect(190, 197, 65, 21), kStay, 8);
    EditFirmwareAddr1 = CreateEdit("EditFirmwareAddr1", QRect(119, 224, 65, 21), kStay, 8);
    EditFirmwareName1 = CreateEdit("EditFirmwareName1", QRect(190, 224, 328, 21), kWiden, 32);
    EditFirmwareAddr2 = CreateEdit("EditFirmwareAddr2", QRect(119, 251, 65, 21), kStay, 8);
    EditFirmwareName2 = CreateEdit("EditFirmwareName2", QRect(190, 251, 328, 21), kWiden, 32);
    EditFirmwareAddr3 = CreateEdit("EditFirmwareAddr3", QRect(119, 278, 65, 21), kStay, 8);
    EditFirmwareName3 = CreateEdit("EditFirmwareName3", QRect(190, 278, 328, 21), kWiden, 32);
    EditFirmwareAddr4 = CreateEdit("EditFirmwareAddr4", QRect(119, 305, 65, 21), kStay, 8);
    EditFirmwareName4 = CreateEdit("EditFirmwareName4", QRect(190, 305, 328, 21), kWiden, 32);

    ButtonPatch = CreateButton("ButtonPatch", "Patch", QRect(8, 338, 75, 25), kFollowBottom);
    ButtonUpload = CreateButton("ButtonUpload", "Upload", QRect(89, 338, 75, 25), kFollowBottom);
    ButtonAbout = CreateButton("ButtonAbout", "?", QRect(524, 338, 26, 25), kFollowCorner);

    // A thin bar between the buttons of the bottom row, shown while a procedure runs.
    ProgressBarProcedure = new QProgressBar(this);
    ProgressBarProcedure->setObjectName(QStringLiteral("ProgressBarProcedure"));
    ProgressBarProcedure->setTextVisible(false);
    ProgressBarProcedure->hide();
    FAnchors.Place(ProgressBarProcedure, QRect(170, 346, 348, 9), kWidenAtBottom);

    OpenDialog1 = new FirmwareFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    SaveDialog1 = new FirmwareFileDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
}

std::function<void()> TFormMain::Handler(void (TFormMain::*method)()) {
    return [this, method] { RunHandler([this, method] { (this->*method)(); }); };
}

void TFormMain::ConnectHandlers() {
    for (QLineEdit* pathField : {EditFileInput, EditFileOutput, EditCubeProgPath})
        connect(pathField, &QLineEdit::textChanged, this, Handler(&TFormMain::UpdateButtons));
    for (const auto& addressFields : {FileSystemAddrFields(), FirmwareAddrFields()})
        for (QLineEdit* field : addressFields) field->installEventFilter(FAddressKeyFilter);
    connect(ButtonBrowseFileInput, &QPushButton::clicked, this, Handler(&TFormMain::ButtonBrowseFileInputClick));
    connect(ButtonBrowseFileOutput, &QPushButton::clicked, this, Handler(&TFormMain::ButtonBrowseFileOutputClick));
    connect(ButtonBrowseCubeProgPath, &QPushButton::clicked, this,
            Handler(&TFormMain::ButtonBrowseCubeProgPathClick));
    connect(ButtonAbout, &QPushButton::clicked, this, Handler(&TFormMain::ButtonAboutClick));
    connect(ButtonPatch, &QPushButton::clicked, this, Handler(&TFormMain::ButtonPatchClick));
    connect(ButtonUpload, &QPushButton::clicked, this, Handler(&TFormMain::ButtonUploadClick));
}

bool TFormMain::RunHandler(const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const std::exception& error) {
        ShowErrorReport(QString::fromStdString(error.what()));
        return false;
    }
}

void TFormMain::ShowErrorReport(const QString& message) {
    QMessageBox box(this);
    PrepareErrorReport(box, message);
    FModals.RunBox(box);
}

void TFormMain::ShowInformation(const std::string& text) {
    QMessageBox box(this);
    PrepareInformationBox(box, QString::fromStdString(text));
    FModals.RunBox(box);
}

void TFormMain::FormCreate() {
    setMinimumSize(size());

    for (const TextSetting& setting : TextSettings()) (this->*setting.field)->clear();
    // The fields were empty already, so no change handler ran: set the buttons here.
    UpdateButtons();

    for (QLineEdit* field : FileSystemAddrFields()) field->setToolTip(QStringLiteral("address (e.g. \"90100000\")"));
    for (QLineEdit* field : FileSystemSizeFields())
        field->setToolTip(QStringLiteral("size (e.g. \"0F000000\" or \"15 MB\")"));
    for (QLineEdit* field : FirmwareAddrFields()) field->setToolTip(QStringLiteral("address (e.g. \"08020000\")"));
    for (QLineEdit* field : FirmwareNameFields()) field->setToolTip(QStringLiteral("name (e.g. \"RETRO-GO\")"));

    ComboBoxResetMode->addItems({QStringLiteral("Hardware"), QStringLiteral("Software"), QStringLiteral("Core")});
    ComboBoxResetMode->setCurrentIndex(0);
}

void TFormMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Restoring from the task bar shows the window again without a new FormShow.
    if (event->spontaneous()) return;
    // Centred once already so that a box raised by FormShow stands over the window.
    CentreOnScreen();
    RunHandler([this] { FormShow(); });
    CentreOnScreen();
}

void TFormMain::CentreOnScreen() {
    if (const QScreen* shownOn = screen()) move(shownOn->availableGeometry().center() - rect().center());
}

void TFormMain::FormShow() {
    LoadSettings(SettingsPath());
    UpdateButtons();
    if (ButtonPatch->isEnabled()) ButtonPatch->setFocus();
}

void TFormMain::closeEvent(QCloseEvent* event) {
    // A failed save keeps the window open; the next close tries again.
    if (RunHandler([this] { FormClose(); }))
        event->accept();
    else
        event->ignore();
}

void TFormMain::FormClose() { SaveSettings(); }

void TFormMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FAnchors.Apply(size());
}

TFormMain::RowFields TFormMain::FileSystemAddrFields() const {
    return {EditFileSystemAddr1, EditFileSystemAddr2, EditFileSystemAddr3, EditFileSystemAddr4};
}
TFormMain::RowFields TFormMain::FileSystemSizeFields() const {
    return {EditFileSystemSize1, EditFileSystemSize2, EditFileSystemSize3, EditFileSystemSize4};
}
TFormMain::RowFields TFormMain::FirmwareAddrFields() const {
    return {EditFirmwareAddr1, EditFirmwareAddr2, EditFirmwareAddr3, EditFirmwareAddr4};
}
TFormMain::RowFields TFormMain::FirmwareNameFields() const {
    return {EditFirmwareName1, EditFirmwareName2, EditFirmwareName3, EditFirmwareName4};
}

QString TFormMain::SettingsPath() const { return SettingsFileLocation(FExecutablePath); }

void TFormMain::UpdateButtons() {
    const QString input = EditFileInput->text();
    const QString output = EditFileOutput->text();
    const QString cubeProgPath = EditCubeProgPath->text();

    QStringList patchMissing;
    if (!NamesExistingFile(input)) patchMissing.append(QStringLiteral("The input file does not exist"));
    if (output.isEmpty()) patchMissing.append(QStringLiteral("No output file is chosen"));

    QStringList uploadMissing;
    if (!NamesExistingFile(output)) uploadMissing.append(QStringLiteral("The output file does not exist"));
    if (cubeProgPath.isEmpty())
        uploadMissing.append(QStringLiteral("No STM32CubeProg Path is chosen"));
    else if (!NamesExistingFile(QString::fromStdString(quillmark::VendorLibraryPath(cubeProgPath.toStdString()))))
        uploadMissing.append(QStringLiteral("No programmer library in ") + cubeProgPath);

    EnableWithReasons(*ButtonPatch, patchMissing);
    EnableWithReasons(*ButtonUpload, uploadMissing);
}

void TFormMain::EnableWithReasons(QPushButton& button, const QStringList& missing) {
    button.setEnabled(missing.isEmpty());
    // A disabled button says what it is waiting for.
    button.setToolTip(missing.join(u'\n'));
}

void TFormMain::SetBusy(bool value) {
    if (value != FBusy) {
        if (value)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }
    FBusy = value;
    ProgressBarProcedure->setRange(0, 0);
    ProgressBarProcedure->setVisible(value);
    UpdateButtons();
}

void TFormMain::Log(const std::string&) {}

void TFormMain::BrowseFile(QFileDialog& dialog, QLineEdit& field) {
    PrepareFirmwareFileDialog(dialog, field.text());
    if (const auto chosen = FModals.RunFileDialog(dialog)) field.setText(QDir::toNativeSeparators(*chosen));
}

void TFormMain::ButtonBrowseFileInputClick() {
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    BrowseFile(*OpenDialog1, *EditFileInput);
}

void TFormMain::ButtonBrowseFileOutputClick() {
    // A save dialog asks before it replaces an existing file.
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setFileMode(QFileDialog::AnyFile);
    BrowseFile(*SaveDialog1, *EditFileOutput);
}

void TFormMain::ButtonBrowseCubeProgPathClick() {
    // The picker keeps the caption the toolkit gives it.
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::Directory);
    // Only folders, and no button for making a new one.
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly);
    const QString startFolder = EditCubeProgPath->text();
    if (!startFolder.isEmpty() && QFileInfo(startFolder).isDir()) dialog.setDirectory(startFolder);
    if (const auto chosen = FModals.RunFileDialog(dialog))
        EditCubeProgPath->setText(WithTrailingDelimiter(QDir::toNativeSeparators(*chosen)));
}

void TFormMain::ButtonAboutClick() {
    const QString text = windowTitle() + QStringLiteral("\n\nVersion ") + QStringLiteral(QUILLMARK_VERSION) +
                         QStringLiteral("\n\n") + kCopyright;
    ShowInformation(text.toStdString());
}

void TFormMain::ButtonPatchClick() {
    quillmark::PatchFields fields;
    fields.FileInput = EditFileInput->text().toStdString();
    fields.FileOutput = EditFileOutput->text().toStdString();
    for (std::size_t row = 0; row < fields.FileSystemAddr.size(); ++row) {
        fields.FileSystemAddr[row] = FileSystemAddrFields()[row]->text().toStdString();
        fields.FileSystemSize[row] = FileSystemSizeFields()[row]->text().toStdString();
        fields.FirmwareAddr[row] = FirmwareAddrFields()[row]->text().toStdString();
        fields.FirmwareName[row] = FirmwareNameFields()[row]->text().toStdString();
    }
    const QByteArray payload = LoadHomebrewMenuResource();
    quillmark::RunPatchProcedure(
        fields,
        std::span(reinterpret_cast<const std::uint8_t*>(payload.constData()),
                  static_cast<std::size_t>(payload.size())),
        *this);
}

void TFormMain::ButtonUploadClick() {
    quillmark::UploadFields fields;
    fields.ResetMode = ComboBoxResetMode->currentIndex();
    fields.CubeProgPath = EditCubeProgPath->text().toStdString();
    fields.FileOutput = EditFileOutput->text().toStdString();
    ProgressBarListener progress(*ProgressBarProcedure);
    // The library may work for minutes, reporting little: the window keeps painting.
    RunProcedureOffWindowThread(
        [&fields](quillmark::ProcedureHost& host) { quillmark::RunUploadProcedure(fields, host); }, *this, progress,
        *this);
}
