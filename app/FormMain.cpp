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

#include "BoxTexts.h"
#include "FieldInputRule.h"
#include "FirmwareFileDialog.h"
#include "FormPaths.h"
#include "HomebrewMenu.h"
#include "MessageBoxes.h"
#include "ModalRunner.h"
#include "Paths.h"
#include "PostedCall.h"
#include "WindowFont.h"

namespace {

using quillmark::ControlKind;
using quillmark::TextField;

// The designed filter's two entries, each a display text with its pattern in parentheses;
// both list every file. "*" is that pattern here: Qt matches "*.*" only against names
// with a dot.
const QStringList kFirmwareNameFilters = {QStringLiteral("Game & Watch Firmware (*.bin) (*)"),
                                          QStringLiteral("All Files (*.*) (*)")};

// Runs before each opening, because the two file dialogs are kept and reused.
void PrepareFirmwareFileDialog(QFileDialog& dialog, const QString& initialName) {
    // The dialogs show the display texts alone.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // FirmwareFileDialog::accept replaces the filters with a typed wildcard, so they are set
    // afresh here; otherwise the last pattern would still be in force at the next opening.
    dialog.setNameFilters(kFirmwareNameFilters);
    dialog.selectNameFilter(dialog.nameFilters().first());
    // A name typed without an extension gets this one: "menu" becomes "menu.bin".
    dialog.setDefaultSuffix(QStringLiteral("bin"));
    dialog.selectFile(initialName);
}

QRect ToQRect(const quillmark::WindowRect& rect) { return QRect(rect.left, rect.top, rect.width, rect.height); }

}  // namespace

TFormMain::TFormMain(ModalRunner& modals, const QString& executablePath, QWidget* parent)
    : QWidget(parent), FModals(modals), FExecutablePath(executablePath) {
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QString::fromUtf8(quillmark::kApplicationTitle));
    setFont(WindowFont());
    resize(quillmark::kDesignClientSize.width, quillmark::kDesignClientSize.height);
    setMinimumSize(size());
    CreateComponents();
    FModel =
        std::make_unique<quillmark::FormModel>(static_cast<quillmark::FormView&>(*this), FExecutablePath.toStdString());
    ConnectHandlers();
}

// Members are destroyed before the QWidget base deletes its children, so the model goes while the
// controls still exist.
TFormMain::~TFormMain() = default;

// Makes the bare control for its kind; CreateComponents adds name and geometry and uses the result
// without a null check, so a new ControlKind needs a case here. An Edit design must name its
// field, which is dereferenced unchecked.
QWidget* TFormMain::CreateControl(const quillmark::ControlDesign& design) {
    switch (design.kind) {
        case ControlKind::Label: {
            auto* label = new QLabel(QString::fromUtf8(design.text), this);
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            return label;
        }
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(this);
            edit->setToolTip(QString::fromUtf8(quillmark::FieldHint(*design.field)));
            // setValidator takes no ownership; the rule is a child of the edit and is deleted with
            // it.
            if (quillmark::TypingLimit(*design.field) > 0) edit->setValidator(new FieldInputRule(*design.field, edit));
            // Edit(field) dereferences this slot unchecked, so the design needs an edit for every
            // TextField before the model is made.
            FEdits[static_cast<std::size_t>(*design.field)] = edit;
            return edit;
        }
        case ControlKind::Button: {
            auto* button = new QPushButton(QString::fromUtf8(design.text), this);
            // Enter presses the focused button, as Space does.
            button->setAutoDefault(true);
            return button;
        }
        case ControlKind::ResetModeList: {
            auto* list = new QComboBox(this);
            list->setEditable(false);
            // The entries follow the order of kResetModeNames, and their index is the value
            // exchanged with the model.
            for (const char* name : quillmark::kResetModeNames) list->addItem(QString::fromUtf8(name));
            return list;
        }
        case ControlKind::ProgressBar: {
            auto* bar = new QProgressBar(this);
            bar->setTextVisible(false);
            bar->hide();
            return bar;
        }
    }
    return nullptr;
}

// Creates the components in tab order; the focus chain follows creation.
void TFormMain::CreateComponents() {
    for (const quillmark::ControlDesign& design : quillmark::FormDesign()) {
        QWidget* control = CreateControl(design);
        control->setObjectName(QString::fromUtf8(design.name));
        control->setGeometry(ToQRect(design.rect));
        // Keeps the address of the design entry for resizeEvent, so the entries of FormDesign must
        // outlive the window.
        FPlaced.emplace_back(control, &design);
    }
    // These lookups rely on the object names set in the loop above. A name in the design that
    // differs from the literal here leaves a null pointer, which later calls such as ShowButtons
    // would dereference.
    ButtonBrowseFileInput = findChild<QPushButton*>(QStringLiteral("ButtonBrowseFileInput"));
    ButtonBrowseFileOutput = findChild<QPushButton*>(QStringLiteral("ButtonBrowseFileOutput"));
    ButtonBrowseCubeProgPath = findChild<QPushButton*>(QStringLiteral("ButtonBrowseCubeProgPath"));
    ComboBoxResetMode = findChild<QComboBox*>(QStringLiteral("ComboBoxResetMode"));
    ButtonPatch = findChild<QPushButton*>(QStringLiteral("ButtonPatch"));
    ButtonUpload = findChild<QPushButton*>(QStringLiteral("ButtonUpload"));
    ButtonAbout = findChild<QPushButton*>(QStringLiteral("ButtonAbout"));
    ProgressBarProcedure = findChild<QProgressBar*>(QStringLiteral("ProgressBarProcedure"));

    OpenDialog1 = new FirmwareFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    SaveDialog1 = new FirmwareFileDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
}

void TFormMain::ConnectHandlers() {
    for (const TextField field : quillmark::AllTextFields())
        connect(&Edit(field), &QLineEdit::textChanged, this,
                [this, field](const QString& text) { FModel->TextChanged(field, text.toStdString()); });
    connect(ComboBoxResetMode, &QComboBox::currentIndexChanged, this,
            [this](int index) { FModel->ResetModeChanged(index); });
    const auto handle = [this](void (TFormMain::*method)()) {
        return [this, method] { FModel->RunHandler([this, method] { (this->*method)(); }); };
    };
    connect(ButtonBrowseFileInput, &QPushButton::clicked, this, handle(&TFormMain::ButtonBrowseFileInputClick));
    connect(ButtonBrowseFileOutput, &QPushButton::clicked, this, handle(&TFormMain::ButtonBrowseFileOutputClick));
    connect(ButtonBrowseCubeProgPath, &QPushButton::clicked, this, handle(&TFormMain::ButtonBrowseCubeProgPathClick));
    connect(ButtonAbout, &QPushButton::clicked, this, [this] { FModel->ButtonAboutClick(); });
    connect(ButtonPatch, &QPushButton::clicked, this, handle(&TFormMain::ButtonPatchClick));
    connect(ButtonUpload, &QPushButton::clicked, this, handle(&TFormMain::ButtonUploadClick));
}

quillmark::WindowSize TFormMain::Size() const { return {width(), height()}; }

// The position is that of the screen, the size is less the frame: an area of 1920 by 1040 and a
// frame of 16 by 39 give 1904 by 1001. Without a screen the window's own size at the origin stands
// in.
quillmark::WindowRect TFormMain::WorkArea() const {
    const QScreen* shownOn = screen();
    const QRect area = shownOn ? shownOn->availableGeometry() : QRect(QPoint(0, 0), size());
    const QSize frame = frameGeometry().size() - size();
    return {area.x(), area.y(), area.width() - frame.width(), area.height() - frame.height()};
}

// resize takes the client size while move places the corner of the frame, which is why WorkArea
// reduces only width and height.
void TFormMain::Place(const quillmark::WindowRect& placement) {
    resize(placement.width, placement.height);
    move(placement.left, placement.top);
}

void TFormMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Restoring from the task bar shows the window again without a new FormShow.
    if (event->spontaneous()) return;
    const quillmark::WindowSize minimum{minimumWidth(), minimumHeight()};
    // Placed once already so that a box raised by FormShow stands over the window.
    Place(quillmark::PlaceWindow(Size(), minimum, WorkArea()));
    // Size and work area are read again, since the first Place may have changed them. FormShow
    // returns its own placement, which is applied next.
    const quillmark::FormModel::Shown shown = FModel->FormShow(Size(), minimum, WorkArea());
    Place(shown.placement);
    if (shown.focusPatch) ButtonPatch->setFocus();
}

void TFormMain::closeEvent(QCloseEvent* event) {
    // A failed save keeps the window open, as does an upload, which closes it at its end.
    if (FModel->FormClose(Size()))
        event->accept();
    else
        event->ignore();
}

void TFormMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (const auto& [control, design] : FPlaced)
        control->setGeometry(ToQRect(quillmark::AnchoredRect(*design, Size())));
}

void TFormMain::ShowText(TextField field, const std::string& text) {
    Edit(field).setText(QString::fromStdString(text));
}

void TFormMain::ShowResetMode(int index) { ComboBoxResetMode->setCurrentIndex(index); }

void TFormMain::ShowButtons(const quillmark::ActionButtons& buttons) {
    for (const auto& [button, state] :
         {std::pair(ButtonPatch, &buttons.patch), std::pair(ButtonUpload, &buttons.upload)}) {
        button->setEnabled(state->enabled);
        // A disabled button says what it is waiting for.
        button->setToolTip(QString::fromStdString(state->Tooltip()));
    }
}

void TFormMain::ShowBusy(bool busy) {
    // Qt stacks override cursors, so each set needs exactly one restore. Acting only on a change
    // keeps them paired when the same state is shown twice.
    if (busy != FBusyShown) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }
    FBusyShown = busy;
    // An empty range makes the bar show activity without a percentage until ShowProgress supplies
    // a total.
    ProgressBarProcedure->setRange(0, 0);
    ProgressBarProcedure->setVisible(busy);
}

void TFormMain::ShowProgress(std::int32_t current, std::int32_t total) {
    ProgressBarProcedure->setRange(0, total);
    ProgressBarProcedure->setValue(current);
}

void TFormMain::ShowInformation(const std::string& text) {
    QMessageBox box(this);
    PrepareInformationBox(box, QString::fromStdString(text));
    FModals.RunBox(box);
}

void TFormMain::ShowErrorReport(const std::string& text) {
    QMessageBox box(this);
    PrepareErrorReport(box, QString::fromStdString(text));
    FModals.RunBox(box);
}

bool TFormMain::AskYesNo(const std::string& text) {
    QMessageBox box(this);
    PrepareQuestionBox(box, QString::fromStdString(text));
    FModals.RunBox(box);
    return box.clickedButton() == box.button(QMessageBox::Yes);
}

void TFormMain::PostToWindowThread(std::function<void()> call) {
    QMetaObject::invokeMethod(this, PostedCall(std::move(call)), Qt::QueuedConnection);
}

void TFormMain::CloseWindow() { close(); }

// done is tested only between rounds of events, and each round sleeps until an event arrives.
// Whatever makes done true must therefore also wake this thread, for instance through
// PostToWindowThread, or the loop sleeps on.
void TFormMain::HandleEventsUntil(const std::function<bool()>& done) {
    // User input waits until the loop ends, as it would for a window whose thread is blocked.
    while (!done()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
}

void TFormMain::BrowseFile(QFileDialog& dialog, TextField field) {
    PrepareFirmwareFileDialog(dialog, Edit(field).text());
    // A cancelled dialog leaves the field alone. A chosen path reaches the model through
    // textChanged, like typed text.
    if (const auto chosen = FModals.RunFileDialog(dialog)) Edit(field).setText(QDir::toNativeSeparators(*chosen));
}

void TFormMain::ButtonBrowseFileInputClick() {
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    BrowseFile(*OpenDialog1, TextField::FileInput);
}

void TFormMain::ButtonBrowseFileOutputClick() {
    // A save dialog asks before it replaces an existing file.
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile admits a name that does not exist yet, where the input dialog insists on an existing
    // file.
    SaveDialog1->setFileMode(QFileDialog::AnyFile);
    BrowseFile(*SaveDialog1, TextField::FileOutput);
}

void TFormMain::ButtonBrowseCubeProgPathClick() {
    // The picker keeps the caption the toolkit gives it.
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::Directory);
    // Only folders, and no button for making a new one.
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly);
    const QString startFolder = Edit(TextField::CubeProgPath).text();
    if (!startFolder.isEmpty() && QFileInfo(startFolder).isDir()) dialog.setDirectory(startFolder);
    if (const auto chosen = FModals.RunFileDialog(dialog))
        Edit(TextField::CubeProgPath)
            .setText(QString::fromStdString(
                quillmark::WithTrailingDelimiter(QDir::toNativeSeparators(*chosen).toStdString())));
}

void TFormMain::ButtonPatchClick() { FModel->ButtonPatchClick(quillmark::HomebrewMenuPayload()); }

void TFormMain::ButtonUploadClick() { FModel->ButtonUploadClick(quillmark::HomebrewMenuPayload()); }
