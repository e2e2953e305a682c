// The main window as created: its layout, the key filter and typing limits, the enabling
// rule of "Patch" and "Upload", the browse dialogs and the boxes.
#include <gtest/gtest.h>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include "AppTestSupport.h"
#include "MessageBoxes.h"
#include "QuillmarkVersion.h"
#include "VendorLibraryLocation.h"

namespace {

// Each test gets a new fixture object, and with it a fresh folder and no window until it asks for
// one through Window() or ShownWindow().
class FormMainTest : public ::testing::Test, public WindowTest {};

// The name is the Qt object name used to find the control; the rectangle is x, y, width and height
// relative to the window.
struct Placement {
    const char* name;
    QRect rect;
};

// Every visible component, in tab order after the labels, where the design puts it.
const Placement kDesign[] = {
    {"Label1", {8, 8, 58, 21}},
    {"Label2", {8, 35, 58, 21}},
    {"Label10", {8, 62, 105, 21}},
    {"Label11", {8, 89, 105, 21}},
    {"Label4", {8, 116, 105, 21}},
    {"Label3", {8, 143, 105, 21}},
    {"Label6", {8, 170, 105, 21}},
    {"Label9", {8, 197, 105, 21}},
    {"Label7", {8, 224, 105, 21}},
    {"Label12", {8, 251, 105, 21}},
    {"Label13", {8, 278, 105, 21}},
    {"Label14", {8, 305, 105, 21}},
    {"EditFileInput", {119, 8, 399, 21}},
    {"ButtonBrowseFileInput", {524, 8, 26, 21}},
    {"EditFileOutput", {119, 35, 399, 21}},
    {"ButtonBrowseFileOutput", {524, 35, 26, 21}},
    {"EditCubeProgPath", {119, 62, 399, 21}},
    {"ButtonBrowseCubeProgPath", {524, 62, 26, 21}},
    {"ComboBoxResetMode", {119, 89, 136, 21}},
    {"EditFileSystemAddr1", {119, 116, 65, 21}},
    {"EditFileSystemSize1", {190, 116, 65, 21}},
    {"EditFileSystemAddr2", {119, 143, 65, 21}},
    {"EditFileSystemSize2", {190, 143, 65, 21}},
    {"EditFileSystemAddr3", {119, 170, 65, 21}},
    {"EditFileSystemSize3", {190, 170, 65, 21}},
    {"EditFileSystemAddr4", {119, 197, 65, 21}},
    {"EditFileSystemSize4", {190, 197, 65, 21}},
    {"EditFirmwareAddr1", {119, 224, 65, 21}},
    {"EditFirmwareName1", {190, 224, 328, 21}},
    {"EditFirmwareAddr2", {119, 251, 65, 21}},
    {"EditFirmwareName2", {190, 251, 328, 21}},
    {"EditFirmwareAddr3", {119, 278, 65, 21}},
    {"EditFirmwareName3", {190, 278, 328, 21}},
    {"EditFirmwareAddr4", {119, 305, 65, 21}},
    {"EditFirmwareName4", {190, 305, 328, 21}},
    {"ButtonPatch", {8, 338, 75, 25}},
    {"ButtonUpload", {89, 338, 75, 25}},
    {"ButtonAbout", {524, 338, 26, 25}},
};
// Index of EditFileInput, right after the twelve labels. The tab order check starts here, so a
// label added to the table must raise this number.
constexpr int kFirstControl = 12;

// The fields that accept hex digits alone when typed into. Size and name fields are left out
// because they take free text such as "15 MB".
const char* const kAddressFields[] = {"EditFileSystemAddr1", "EditFileSystemAddr2", "EditFileSystemAddr3",
                                      "EditFileSystemAddr4", "EditFirmwareAddr1",   "EditFirmwareAddr2",
                                      "EditFirmwareAddr3",   "EditFirmwareAddr4"};

// Compares every entry of the table with the real control, then walks Qt's focus chain to prove
// that the table's order is the tab order as well.
TEST_F(FormMainTest, ComponentsStandWhereTheDesignPutsThemInTabOrder) {
    TFormMain& window = Window();
    EXPECT_EQ(window.windowTitle(), "Game & Watch - Quillmark");
    EXPECT_EQ(window.size(), QSize(558, 371));
    EXPECT_EQ(window.minimumSize(), QSize(558, 371));
    for (const Placement& placement : kDesign) {
        const QWidget* control = window.findChild<QWidget*>(placement.name);
        // Stops the test here, because the next lines dereference the pointer.
        ASSERT_NE(control, nullptr) << placement.name;
        EXPECT_EQ(control->geometry(), placement.rect) << placement.name;
        EXPECT_TRUE(control->font() == window.font()) << placement.name;
    }
    // Direct children only, so labels inside nested widgets such as the file dialogs do not count
    // towards the twelve.
    EXPECT_EQ(window.findChildren<QLabel*>(Qt::FindDirectChildrenOnly).size(), 12);
    EXPECT_NE(window.findChild<QFileDialog*>("OpenDialog1"), nullptr);
    EXPECT_NE(window.findChild<QFileDialog*>("SaveDialog1"), nullptr);

    QWidget* control = window.findChild<QWidget*>(kDesign[kFirstControl].name);
    for (std::size_t i = kFirstControl + 1; i < std::size(kDesign); ++i) {
        // The focus chain also links widgets that take no focus or that sit inside other widgets.
        // The step repeats until it reaches a focusable direct child of the window, which is what
        // the table lists.
        do {
            control = control->nextInFocusChain();
        } while (control->focusPolicy() == Qt::NoFocus || control->parentWidget() != &window);
        EXPECT_EQ(control->objectName(), kDesign[i].name) << "tab position " << i - kFirstControl;
    }
}

// The window grows from 558 x 371 to 700 x 500, so 142 and 129 are the differences that the
// anchored controls must take up. Fields on the right side widen, the browse and about buttons
// move, and the address fields and the combo box keep their size.
TEST_F(FormMainTest, ResizingWidensPathAndNameFieldsAndMovesButtonsNeverBelowTheSizeAtCreation) {
    TFormMain& window = ShownWindow();
    window.resize(700, 500);
    EXPECT_EQ(Edit("EditFileInput").geometry(), QRect(119, 8, 399 + 142, 21));
    EXPECT_EQ(Edit("EditCubeProgPath").geometry(), QRect(119, 62, 399 + 142, 21));
    EXPECT_EQ(Edit("EditFirmwareName4").geometry(), QRect(190, 305, 328 + 142, 21));
    EXPECT_EQ(Edit("EditFirmwareAddr4").geometry(), QRect(119, 305, 65, 21));
    EXPECT_EQ(Control<QComboBox>("ComboBoxResetMode").geometry(), QRect(119, 89, 136, 21));
    EXPECT_EQ(Control<QPushButton>("ButtonBrowseFileOutput").geometry(), QRect(524 + 142, 35, 26, 21));
    EXPECT_EQ(Control<QPushButton>("ButtonPatch").geometry(), QRect(8, 338 + 129, 75, 25));
    EXPECT_EQ(Control<QPushButton>("ButtonUpload").geometry(), QRect(89, 338 + 129, 75, 25));
    EXPECT_EQ(Control<QPushButton>("ButtonAbout").geometry(), QRect(524 + 142, 338 + 129, 26, 25));

    // Asking for less than the minimum must give exactly the first layout again, so growing and
    // shrinking may not leave an offset behind.
    window.resize(100, 100);
    EXPECT_EQ(window.size(), QSize(558, 371));
    EXPECT_EQ(Control<QPushButton>("ButtonAbout").geometry(), QRect(524, 338, 26, 25));
}

TEST_F(FormMainTest, CreatedWindowHasEmptyFieldsHintsResetModesAndBothActionsDisabled) {
    Window();
    // Restricted to direct children, since the file dialogs have line edits of their own that are
    // not part of the form.
    for (const QLineEdit* field : Window().findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(field->text().isEmpty()) << field->objectName().toStdString();
    EXPECT_EQ(Edit("EditFileSystemAddr3").toolTip(), "address (e.g. \"90100000\")");
    EXPECT_EQ(Edit("EditFileSystemSize2").toolTip(), "size (e.g. \"0F000000\" or \"15 MB\")");
    EXPECT_EQ(Edit("EditFirmwareAddr1").toolTip(), "address (e.g. \"08020000\")");
    EXPECT_EQ(Edit("EditFirmwareName4").toolTip(), "name (e.g. \"RETRO-GO\")");
    auto& resetMode = Control<QComboBox>("ComboBoxResetMode");
    // A list without free text keeps the reset mode to one of the three entries checked below.
    EXPECT_FALSE(resetMode.isEditable());
    ASSERT_EQ(resetMode.count(), 3);
    EXPECT_EQ(resetMode.itemText(0), "Hardware");
    EXPECT_EQ(resetMode.itemText(1), "Software");
    EXPECT_EQ(resetMode.itemText(2), "Core");
    EXPECT_EQ(resetMode.currentIndex(), 0);
    // With all fields empty, neither action has the files it needs.
    EXPECT_FALSE(Control<QPushButton>("ButtonPatch").isEnabled());
    EXPECT_FALSE(Control<QPushButton>("ButtonUpload").isEnabled());
}

// A key as the platform reports it: Delete comes with the text U+007F, the clipboard
// shortcuts with their control codes, cursor keys without text.
void Press(QLineEdit& field, Qt::Key key, const char* text = "", Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Latin-1 maps a control byte such as 0x16 to the same code point, so the field gets both the
    // key and the text a real keyboard would send.
    QTest::sendKeyEvent(QTest::Click, &field, key, QString::fromLatin1(text), modifiers);
}

// One line of edits is run through all eight address fields. It mixes filtered typing with cursor,
// delete and clipboard keys, because a filter that looks at the text alone would also swallow the
// keys that arrive with a control code.
TEST_F(FormMainTest, AddressFieldsTakeTypedHexDigitsAndEveryEditingKey) {
    ShownWindow();
    for (const char* name : kAddressFields) {
        QLineEdit& field = Edit(name);
        // Showing the window loads the settings, which may have filled the field.
        field.clear();
        // Of these characters 0, 8, 0, 1, A and F pass. The full-width zero U+FF10 is a digit to
        // Unicode but not a hex digit here, so it is dropped together with x, g, the space and the
        // umlaut.
        TypeText(field, QStringLiteral("0xg 801A\u00E4\uFF10F"));
        EXPECT_EQ(field.text(), "0801AF") << name;
        Press(field, Qt::Key_Backspace, "\b");
        EXPECT_EQ(field.text(), "0801A") << name;
        Press(field, Qt::Key_Home);
        Press(field, Qt::Key_Delete, "\x7F");
        EXPECT_EQ(field.text(), "801A") << name;
        Press(field, Qt::Key_Right);
        // The cursor stands after the 8 of "801A", so this selects the 0. The cut leaves "81A" and
        // puts "0" on the clipboard, which the paste further down adds at the end.
        Press(field, Qt::Key_Right, "", Qt::ShiftModifier);
        Press(field, Qt::Key_Delete, "\x7F", Qt::ShiftModifier);  // cut
        EXPECT_EQ(field.text(), "81A") << name;
        Press(field, Qt::Key_End);
        Press(field, Qt::Key_V, "\x16", Qt::ControlModifier);
        EXPECT_EQ(field.text(), "81A0") << name;
        Press(field, Qt::Key_A, "\x01", Qt::ControlModifier);
        Press(field, Qt::Key_C, "\x03", Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "81A0") << name;
        // Home drops the selection made by Ctrl+A, so that the next key deletes by word and not by
        // selection.
        Press(field, Qt::Key_Home);
        Press(field, Qt::Key_Delete, "\x7F", Qt::ControlModifier);  // the word up to its end
        EXPECT_EQ(field.text(), "") << name;
    }
}

TEST_F(FormMainTest, PastedTextIsUnfilteredAndCutToTheTypingLimit) {
    ShownWindow();
    QLineEdit& field = Edit("EditFirmwareAddr2");
    const struct {
        QString before;
        int cursor;
        int selected;  // characters selected from the cursor on
        QString pasted;
        QString after;
    } cases[] = {
        {"", 0, 0, "0x08020000", "0x080200"},        {"0802", 2, 0, "ABCDEFGH", "08ABCD02"},
        {"08ABCD02", 0, 8, "12 45678X", "12 45678"}, {"12345678", 8, 0, "9", "12345678"},
        {"12345678", 2, 2, "xyz", "12xy5678"},
    };
    for (const auto& paste : cases) {
        field.setText(paste.before);
        field.setSelection(paste.cursor, paste.selected);
        if (paste.selected == 0) field.setCursorPosition(paste.cursor);
        QGuiApplication::clipboard()->setText(paste.pasted);
        Press(field, Qt::Key_V, "\x16", Qt::ControlModifier);
        EXPECT_EQ(field.text(), paste.after) << paste.before.toStdString() << " + " << paste.pasted.toStdString();
    }
}

// Limits bind what the user types, not what the program sets: eight characters for a size, 32 for
// a name.
TEST_F(FormMainTest, TypingStopsAtTheFieldLimitButLongerLoadedTextStaysWhole) {
    ShownWindow();
    QLineEdit& size = Edit("EditFileSystemSize1");
    size.clear();
    QTest::keyClicks(&size, "15 MB xyz!");
    EXPECT_EQ(size.text(), "15 MB xy");
    QLineEdit& name = Edit("EditFirmwareName1");
    name.clear();
    QTest::keyClicks(&name, QString(40, u'N'));
    EXPECT_EQ(name.text(), QString(32, u'N'));

    // QLineEdit's own maxLength would cut this text to 32, so the limit has to be enforced on
    // input instead. Otherwise a long name from the settings would be shortened just by loading
    // it.
    name.setText(QString(40, u'L'));
    EXPECT_EQ(name.text().size(), 40);
    QTest::keyClick(&name, Qt::Key_End);
    QTest::keyClick(&name, Qt::Key_Backspace);
    EXPECT_EQ(name.text().size(), 39);
    // At 39 characters the field is still over its limit, so it can be shortened but takes nothing
    // new.
    QTest::keyClicks(&name, "M");
    EXPECT_EQ(name.text().size(), 39);
}

// Text committed by an input method, as dead keys or a compose sequence deliver it.
void Compose(QLineEdit& field, const QString& text) {
    // Committed text reaches the field as an input method event and not as a key press, so a
    // filter on key events alone would miss it.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(&field, &commit);
}

// Covers the ways into a field other than plain typing: keypad keys with Ctrl held, and composed
// text. The same filter and the same limits have to hold for both.
TEST_F(FormMainTest, FilterAndLimitsHoldForKeypadKeysWithCtrlAndComposedText) {
    ShownWindow();
    QLineEdit& address = Edit("EditFirmwareAddr1");
    address.setText("0802");
    // Moves the cursor to the end without selecting, so that accepted keys are appended to "0802".
    address.end(false);
    for (const auto& [key, text] : {std::pair(Qt::Key_Plus, "+"), std::pair(Qt::Key_Period, "."),
                                    std::pair(Qt::Key_Asterisk, "*"), std::pair(Qt::Key_5, "5")})
        Press(address, key, text, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(address.text(), "08025") << "only the digit passes";
    Compose(address, QStringLiteral("é"));
    // Filtering works by character and does not refuse the whole commit: the minus is dropped, "a"
    // and "1" stay, and the lower case is kept.
    Compose(address, QStringLiteral("a-1"));
    EXPECT_EQ(address.text(), "08025a1");

    QLineEdit& name = Edit("EditFirmwareName1");
    name.clear();
    // The last three of the 35 commits find the field full at 32 and add nothing.
    for (int i = 0; i < 35; ++i) Compose(name, QStringLiteral("é"));
    EXPECT_EQ(name.text(), QString(32, u'é'));
    QLineEdit& size = Edit("EditFileSystemSize2");
    size.clear();
    // One commit longer than the limit is cut to its first eight characters, not rejected.
    Compose(size, QStringLiteral("256 KB and more"));
    EXPECT_EQ(size.text(), "256 KB a");
}

// Return and the keypad's Enter are separate key codes in Qt, so both are tried. Each must open
// the about box once, which makes two recorded boxes.
TEST_F(FormMainTest, EnterPressesTheFocusedButton) {
    ShownWindow();
    for (const Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
        QPushButton& about = Control<QPushButton>("ButtonAbout");
        about.setFocus();
        // A real keypad Enter carries the keypad modifier, so the event is sent with it.
        QTest::keyClick(&about, enter, enter == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    }
    ASSERT_EQ(modals.boxes.size(), 2u);
    EXPECT_EQ(modals.boxes[1].caption, "Information");
}

class EnablingRuleTest : public FormMainTest {
protected:
    void SetUp() override {
        QDir(Folder()).mkpath(QStringLiteral("folder"));
        WriteBytes(Folder() + "/input.bin", "stock");
        WriteBytes(Folder() + "/output.bin", "patched");
        // A vendor installation as the installer lays it out, with the library's name only.
        QDir(Folder()).mkpath(QStringLiteral("CubeProg"));
        const QString library =
            QString::fromStdString(quillmark::VendorLibraryPath((Folder() + "/CubeProg").toStdString()));
        QDir().mkpath(QFileInfo(library).path());
        WriteBytes(library, "");
        // No openocd on PATH unless a test puts one there.
        FSavedPath = qgetenv("PATH");
        qputenv("PATH", (Folder() + "/folder").toUtf8());
    }
    void TearDown() override { qputenv("PATH", FSavedPath); }

    // An openocd program on PATH, as far as a search of PATH can tell.
    void OpenOcdOnPath() {
        QDir(Folder()).mkpath(QStringLiteral("bin"));
        const QString program = Folder() + "/bin/openocd";
        WriteBytes(program, "#!/bin/sh\n");
        // A newly written file is not executable, and a search for programs skips files without
        // that permission.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Replaces PATH instead of extending it, so the program just written is the one to be
        // found.
        qputenv("PATH", (Folder() + "/bin").toUtf8());
    }

    QByteArray FSavedPath;
};

// The tooltip that pops up when the mouse rests on the widget, or nothing.
QString ShownToolTip(QWidget& widget) {
    // Sending the help event directly spares the wait for the hover delay. The position is needed
    // twice, relative to the widget and on the screen.
    QHelpEvent rest(QEvent::ToolTip, QPoint(2, 2), widget.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&widget, &rest);
    // A widget without a tooltip ignores the event.
    return rest.isAccepted() && QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST_F(EnablingRuleTest, DisabledButtonsSayWhatIsMissing) {
    ShownWindow();
    QPushButton& patch = Control<QPushButton>("ButtonPatch");
    QPushButton& upload = Control<QPushButton>("ButtonUpload");
    Edit("EditFileInput").setText(Folder() + "/missing.bin");
    Edit("EditFileOutput").clear();
    Edit("EditCubeProgPath").setText(Folder() + "/folder");
    EXPECT_EQ(ShownToolTip(patch), "The input file does not exist\nNo output file is chosen");
    EXPECT_EQ(ShownToolTip(upload), "The output file does not exist\nNo programmer library in " + Folder() + "/folder");
    Edit("EditCubeProgPath").clear();
    EXPECT_EQ(ShownToolTip(upload), "The output file does not exist\nNo STM32CubeProg Path is chosen");
    OpenOcdOnPath();
    Edit("EditCubeProgPath").setText(Folder() + "/folder");
    EXPECT_EQ(ShownToolTip(upload), "The output file does not exist\nNo programmer library in " + Folder() +
                                        "/folder\nOpenOCD is installed: quillmark-cli upload --programmer openocd "
                                        "can upload the same file");

    Edit("EditFileInput").setText(Folder() + "/input.bin");
    Edit("EditFileOutput").setText(Folder() + "/output.bin");
    Edit("EditCubeProgPath").setText(Folder() + "/CubeProg");
    ASSERT_TRUE(patch.isEnabled() && upload.isEnabled());
    EXPECT_EQ(ShownToolTip(patch), "");
    EXPECT_EQ(ShownToolTip(upload), "");
}

// Opens the input dialog and accepts, then the output dialog and cancels. The settings recorded
// for both are compared afterwards, first what they share and then what sets opening apart from
// saving.
TEST_F(FormMainTest, FileDialogsOfferTheFirmwareFilterAndFillTheirFieldOnOk) {
    ShownWindow();
    const QString input = Folder() + "/stock.bin";
    Edit("EditFileInput").setText(input);
    // The answer has to be queued before the click, because the click does not return until the
    // modal dialog is closed.
    modals.AnswerNextDialog(Folder() + "/chosen.bin");
    QTest::mouseClick(&Control<QPushButton>("ButtonBrowseFileInput"), Qt::LeftButton);
    modals.AnswerNextDialog(std::nullopt);
    QTest::mouseClick(&Control<QPushButton>("ButtonBrowseFileOutput"), Qt::LeftButton);

    ASSERT_EQ(modals.dialogs.size(), 2u);
    for (const ShownDialog& dialog : modals.dialogs) {
        // Qt takes the last parentheses as the pattern. "(*.bin)" is therefore just part of the
        // label, and both entries match every file.
        EXPECT_EQ(dialog.nameFilters, QStringList({"Game & Watch Firmware (*.bin) (*)", "All Files (*.*) (*)"}));
        EXPECT_EQ(dialog.selectedNameFilter, "Game & Watch Firmware (*.bin)") << "shown without its pattern";
        EXPECT_TRUE(dialog.options.testFlag(QFileDialog::HideNameFilterDetails));
        EXPECT_EQ(dialog.defaultSuffix, "bin");
    }
    EXPECT_EQ(modals.dialogs[0].acceptMode, QFileDialog::AcceptOpen);
    EXPECT_EQ(modals.dialogs[0].fileMode, QFileDialog::ExistingFile);
    // The dialog opens with the file already named in the field.
    EXPECT_EQ(modals.dialogs[0].selectedFiles, QStringList{input});
    EXPECT_EQ(modals.dialogs[1].acceptMode, QFileDialog::AcceptSave);
    // Confirmation before overwriting must stay on when saving.
    EXPECT_FALSE(modals.dialogs[1].options.testFlag(QFileDialog::DontConfirmOverwrite));

    EXPECT_EQ(Edit("EditFileInput").text(), QDir::toNativeSeparators(Folder() + "/chosen.bin"));
    EXPECT_TRUE(Edit("EditFileOutput").text().isEmpty()) << "Cancel changes nothing";
}

// The names the dialog lists in its folder, once its model has read at least `expected`.
QStringList ListedNames(QFileDialog& dialog, int expected) {
    const auto* view = dialog.findChild<QListView*>("listView");
    QStringList names;
    // On a time-out the names read last are returned; the caller's comparison reports them.
    static_cast<void>(QTest::qWaitFor(
        [&] {
            names.clear();
            const QModelIndex folder = view->rootIndex();
            for (int row = 0; row < view->model()->rowCount(folder); ++row)
                names.append(view->model()->index(row, 0, folder).data().toString());
            return names.size() >= expected;
        },
        30000));
    names.sort();
    return names;
}

// A firmware dump may have no extension, so it must be visible under the "*.bin" entry too. The
// dialog is cancelled each time, which has to leave the field unchanged.
TEST_F(FormMainTest, BothFilterEntriesListFilesWithoutAnExtension) {
    ShownWindow();
    WriteBytes(Folder() + "/dump", "x");
    WriteBytes(Folder() + "/stock.bin", "x");
    Edit("EditFileInput").setText(Folder() + "/stock.bin");
    for (const int entry : {0, 1}) {
        QStringList listed;
        // The function runs while the dialog is open, inside the click below, so it can safely
        // fill the local list by reference.
        modals.UseNextDialog([&](QFileDialog& dialog) {
            // Entry 0 is selected when the dialog opens; one press of Down moves to "All Files".
            if (entry == 1) QTest::keyClick(dialog.findChild<QComboBox*>("fileTypeCombo"), Qt::Key_Down);
            listed = ListedNames(dialog, 2);
            dialog.reject();
        });
        QTest::mouseClick(&Control<QPushButton>("ButtonBrowseFileInput"), Qt::LeftButton);
        EXPECT_EQ(listed, QStringList({"dump", "stock.bin"})) << "filter entry " << entry;
    }
    EXPECT_EQ(Edit("EditFileInput").text(), Folder() + "/stock.bin");
}

// Types a name, then picks the "All Files" entry, which in Qt's dialog may rewrite the
// typed name's extension, and saves.
ScriptedModals::DialogUser SaveAsAllFiles(const QString& typedName) {
    // The name is captured by value, because the function runs after SaveAsAllFiles has returned.
    return [typedName](QFileDialog& dialog) {
        auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
        // The field holds the name of the current output file, which typing would otherwise extend
        // instead of replacing.
        name->selectAll();
        QTest::keyClicks(name, typedName);
        QTest::keyClick(dialog.findChild<QComboBox*>("fileTypeCombo"), Qt::Key_Down);
        QTest::keyClick(name, Qt::Key_Return);
    };
}

// Saves twice through the same button with "All Files" picked. "patched.bin" must keep its
// extension without doubling it, and "second" must become "second.bin", although the first use has
// left its traces in the dialog.
TEST_F(FormMainTest, ReusedSaveDialogKeepsTheBinExtensionWhateverFilterEntryIsPicked) {
    ShownWindow();
    Edit("EditFileOutput").setText(Folder() + "/old.bin");
    const struct {
        QString typed;
        QString chosen;
    } uses[] = {{"patched.bin", "patched.bin"}, {"second", "second.bin"}};
    for (const auto& use : uses) {
        modals.UseNextDialog(SaveAsAllFiles(use.typed));
        QTest::mouseClick(&Control<QPushButton>("ButtonBrowseFileOutput"), Qt::LeftButton);
        EXPECT_EQ(Edit("EditFileOutput").text(), QDir::toNativeSeparators(Folder() + "/" + use.chosen));
    }
}

TEST_F(FormMainTest, NameWithAWildcardListsTheFilesItMatchesInsteadOfBeingChosen) {
    ShownWindow();
    WriteBytes(Folder() + "/dump", "x");
    WriteBytes(Folder() + "/stock.bin", "x");
    Edit("EditFileOutput").setText(Folder() + "/old.bin");
    QStringList listed;
    modals.UseNextDialog([&](QFileDialog& dialog) {
        auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
        name->selectAll();
        QTest::keyClicks(name, "*.bin");
        QTest::keyClick(name, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        // The list follows the new pattern once the folder has been read again.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return (listed = ListedNames(dialog, 0)) == QStringList{"stock.bin"}; }, 30000));
        name->selectAll();
        QTest::keyClicks(name, "out");
        QTest::keyClick(name, Qt::Key_Return);
    });
    QTest::mouseClick(&Control<QPushButton>("ButtonBrowseFileOutput"), Qt::LeftButton);
    EXPECT_EQ(listed, QStringList{"stock.bin"});
    EXPECT_EQ(Edit("EditFileOutput").text(), QDir::toNativeSeparators(Folder() + "/out.bin"));
}

// An ordinary folder gets one separator at its end, while the root already ends in one: on Unix
// "/" must stay "/" and not become "//".
TEST_F(FormMainTest, FolderPickerAddsOneTrailingDelimiter) {
    ShownWindow();
    Edit("EditCubeProgPath").setText(Folder());
    const QString separator = QDir::separator();
    const QString root = QDir::toNativeSeparators(QDir::rootPath());
    const struct {
        QString chosen;
        QString field;
    } cases[] = {
        {Folder(), QDir::toNativeSeparators(Folder()) + separator},
        {QDir::rootPath(), root},
    };
    for (const auto& pick : cases) {
        modals.AnswerNextDialog(pick.chosen);
        QTest::mouseClick(&Control<QPushButton>("ButtonBrowseCubeProgPath"), Qt::LeftButton);
        EXPECT_EQ(Edit("EditCubeProgPath").text(), pick.field);
    }
    // After Cancel the field keeps the root from the last case.
    modals.AnswerNextDialog(std::nullopt);
    QTest::mouseClick(&Control<QPushButton>("ButtonBrowseCubeProgPath"), Qt::LeftButton);
    EXPECT_EQ(Edit("EditCubeProgPath").text(), root);

    // The first opening is examined because the field still held the test folder then, which must
    // be where the picker starts.
    const ShownDialog& first = modals.dialogs.front();
    // Compared through Qt's own translation, so the check also holds in another language.
    EXPECT_EQ(first.caption, QFileDialog::tr("Find Directory")) << "the picker's own caption";
    EXPECT_EQ(first.fileMode, QFileDialog::Directory);
    EXPECT_TRUE(first.options.testFlag(QFileDialog::ShowDirsOnly));
    EXPECT_EQ(first.directory, QDir(Folder()).absolutePath());
}

TEST_F(FormMainTest, AboutShowsCaptionVersionAndCopyrightInAnInformationBox) {
    ShownWindow();
    QTest::mouseClick(&Control<QPushButton>("ButtonAbout"), Qt::LeftButton);
    ASSERT_EQ(modals.boxes.size(), 1u);
    const ShownBox& box = modals.boxes.front();
    EXPECT_EQ(box.caption, "Information");
    EXPECT_EQ(box.icon, QMessageBox::Information);
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    EXPECT_EQ(box.defaultButton, QMessageBox::Ok);
    EXPECT_EQ(box.escapeButton, QMessageBox::Ok);
    const QStringList lines = box.text.split(u'\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "Game & Watch - Quillmark");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "Version " QUILLMARK_VERSION_TEXT);
    EXPECT_EQ(lines[3], "");
    EXPECT_TRUE(lines[4].startsWith("Copyright"));
    // The platform appends an application display name to every caption that lacks it.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
}

// Fills a box without showing it, so no main window and no scripted answer are needed.
TEST(ErrorReport, IsACriticalBoxCaptionedWithTheTitleThatShowsNoMarkup) {
    QMessageBox box;
    // With Qt's automatic format this text would be taken for rich text and appear in bold without
    // its tags.
    PrepareErrorReport(box, QStringLiteral("<b>wrong</b> firmware."));
    EXPECT_EQ(box.windowTitle(), "Game & Watch - Quillmark");
    EXPECT_EQ(box.icon(), QMessageBox::Critical);
    EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(box.textFormat(), Qt::PlainText) << "messages are never read as markup";
}

// Sets the busy state directly on the model, so the window's reaction is tested without running a
// patch or an upload.
TEST_F(FormMainTest, BusyShowsTheWaitCursorAndRecomputesTheButtons) {
    TFormMain& window = ShownWindow();
    WriteBytes(Folder() + "/input.bin", "x");
    Edit("EditFileInput").setText(Folder() + "/input.bin");
    Edit("EditFileOutput").setText(Folder() + "/output.bin");
    window.Model().SetBusy(true);
    // The pointer is null when no override cursor is set, so the test stops here before using it.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // The file vanishes behind the window's back while it is busy. "Patch" can end up disabled
    // below only if leaving the busy state looks at the disk again instead of restoring the
    // earlier answer.
    QFile::remove(Folder() + "/input.bin");
    window.Model().SetBusy(false);
    // Qt keeps override cursors on a stack, so this also proves that setting and restoring were
    // balanced.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(Control<QPushButton>("ButtonPatch").isEnabled());
}

}  // namespace
