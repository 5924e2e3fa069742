/*
 * Shows the first-run dialog, where the user picks English or German and accepts the agreement
 * before the program goes on. The constructor builds the form, sets up its widgets and connects
 * their signals, then points the registry store at the key path. A flag button sets
 * SelectedLanguage and calls ApplyLanguage, which refills the captions and the three texts for
 * that language. Turning to the agreement page enables the acceptance box, and the box's state
 * enables or disables Ok. Ok writes the language, the confirmation, the date and the user name,
 * then accepts. Every end of a shown dialog passes through done, which ends the application unless
 * the box is checked.
 */
#include "setup/Tformlanguageselect.h"

#include "localisation/Programtexts.h"
#include "platform/Datetime.h"
#include "platform/Showmessage.h"
#include "platform/Username.h"
#include "platform/ui/Application.h"
#include "setup/Agreementtext.h"
#include "setup/Flagpictures.h"
#include "setup/Setuptexts.h"
#include "ui_Tformlanguageselect.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QScreen>
#include <QSignalBlocker>

#include <exception>

using platform::CurrentDateTimeNumber;
using platform::CurrentUserName;
using platform::ShowMessage;
using platform::TerminateApplication;

using namespace Qt::Literals::StringLiterals;

namespace {

// The name must fit a buffer of 50 bytes including its terminating zero.
constexpr qsizetype UserNameBufferSize = 50;

// Shared by every dialog in the program, not held per instance; SetUserNameSource replaces it, and
// GetWindowsUserName calls it each time Ok is pressed.
TFormLanguageSelect::UserNameSource NameSource = &CurrentUserName;

QString UndefinedUserName() {
    return u"UNDEFINED"_s;
}

}  // namespace

// setupUi has to come first, because SetupComponents and ConnectEvents reach into the widgets that
// it creates.
TFormLanguageSelect::TFormLanguageSelect(QWidget* owner, const QString& productName, const QString& keyPath)
    : QDialog(owner),
      Form(std::make_unique<Ui::FormLanguageSelect>()),
      KeyPath(keyPath),
      ProductName(productName),
      Registry(this) {
    Form->setupUi(this);
    SetupComponents();
    ConnectEvents();
    Registry.SetKeyPath(keyPath);
}

TFormLanguageSelect::~TFormLanguageSelect() = default;

void TFormLanguageSelect::SetupComponents() {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // With a fixed size, minimum and maximum are equal, so the user cannot resize the dialog;
    // together with the fixed-size hint, the window shows no resize frame.
    setFixedSize(450, 324);
    // Each of the three texts uses the system's fixed-width font, so lines of the agreement that
    // are aligned with spaces stay in columns.
    const QFont memoFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    Form->Memo1->setFont(memoFont);
    Form->Memo2->setFont(memoFont);
    Form->Memo3->setFont(memoFont);
    Form->cmdEnglish->setIcon(UnitedKingdomFlagIcon());
    Form->cmdGerman->setIcon(GermanyFlagIcon());
    // Read-only texts still take the keyboard's focus, so that they scroll without a mouse.
    for (QPlainTextEdit* memo : {Form->Memo1, Form->Memo2, Form->Memo3}) {
        memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        memo->setFocusPolicy(Qt::StrongFocus);
        memo->setTabChangesFocus(true);
    }
    for (QToolButton* flag : {Form->cmdEnglish, Form->cmdGerman}) flag->setFocusPolicy(Qt::StrongFocus);
    // The language's name beside each flag belongs to it.
    Form->Label1->setBuddy(Form->cmdEnglish);
    Form->Label2->setBuddy(Form->cmdGerman);
}

void TFormLanguageSelect::ConnectEvents() {
    connect(Form->cmdOk, &QPushButton::clicked, this, &TFormLanguageSelect::cmdOkClick);
    connect(Form->cmdCancel, &QPushButton::clicked, this, &TFormLanguageSelect::cmdCancelClick);
    connect(Form->cmdEnglish, &QToolButton::clicked, this, &TFormLanguageSelect::cmdEnglishClick);
    connect(Form->cmdGerman, &QToolButton::clicked, this, &TFormLanguageSelect::cmdGermanClick);
    // toggled, not clicked: Ok follows every change of the box, also from code.
    connect(Form->CheckBox1, &QCheckBox::toggled, this, &TFormLanguageSelect::CheckBox1Click);
    connect(Form->PageControl1, &QTabWidget::currentChanged, this, &TFormLanguageSelect::PageControl1Change);
}

// Returns the stored number only if the key exists and the number is 0 or 1; anything else gives
// -1. For example, a stored 2 gives -1, and so does a missing key.
int TFormLanguageSelect::ReadStoredLanguage() {
    if (!Registry.KeyExists(KeyPath)) return -1;
    const qint32 stored = Registry.ReadInteger(u"ProgramLanguage"_s);
    return stored == 0 || stored == 1 ? stored : -1;
}

// Any language other than 0 or 1 is ignored. The lines are not shown here; they appear the next
// time ApplyLanguage runs for that language.
void TFormLanguageSelect::SetInstructions(int language, const QStringList& lines) {
    if (language == 0)
        InstructionsEnglish = lines;
    else if (language == 1)
        InstructionsGerman = lines;
}

// Puts the dialog back to English with no selection notice and the language page in front.
void TFormLanguageSelect::ResetDialog() {
    SelectedLanguage = 0;
    Form->Label3->clear();
    ApplyLanguage();
    // Only the user's turning of pages may open the agreement.
    const QSignalBlocker quiet(Form->PageControl1);
    Form->PageControl1->setCurrentIndex(0);
}

int TFormLanguageSelect::GetSelectedLanguage() const {
    return SelectedLanguage;
}

// A null list does nothing. The agreement is appended to what the list already holds, and a
// language other than 0 or 1 leaves the list unchanged.
void TFormLanguageSelect::BuildAgreementText(QStringList* lines, int language) const {
    if (lines == nullptr) return;
    if (language == 0)
        lines->append(AgreementText::English(ProductName));
    else if (language == 1)
        lines->append(AgreementText::German(ProductName));
}

// A null source does not leave the function empty; it puts back CurrentUserName.
void TFormLanguageSelect::SetUserNameSource(UserNameSource source) {
    NameSource = source != nullptr ? source : &CurrentUserName;
}

// The two-language prompt is set on every call. Memo3 is cleared first, so for a language without
// texts it stays empty, while the captions keep their earlier language.
void TFormLanguageSelect::ApplyLanguage() {
    Form->Memo1->setPlainText(LanguagePrompt().join(u'\n'));
    Form->Memo3->clear();
    if (const SetupTexts* texts = SetupTextsFor(SelectedLanguage)) {
        setWindowTitle(texts->CaptionPrefix + ProductName);
        Form->cmdOk->setText(texts->Ok);
        Form->cmdCancel->setText(texts->Cancel);
        Form->PageControl1->setTabText(0, texts->LanguagePage);
        Form->PageControl1->setTabText(1, texts->AgreementPage);
        Form->PageControl1->setTabText(2, texts->InstructionsPage);
        Form->CheckBox1->setText(texts->Acceptance);
        // Each text is named by its page.
        Form->Memo1->setAccessibleName(texts->LanguagePage);
        Form->Memo2->setAccessibleName(texts->AgreementPage);
        Form->Memo3->setAccessibleName(texts->InstructionsPage);
        // The flags show only a picture: a screen reader says which language each picks.
        Form->cmdEnglish->setAccessibleName(ProgramTexts::Lookup(u"cmdEnglish|AccessibleName"_s, SelectedLanguage));
        Form->cmdGerman->setAccessibleName(ProgramTexts::Lookup(u"cmdGerman|AccessibleName"_s, SelectedLanguage));
        // Only 0 or 1 can reach this line, because SetupTextsFor returns texts for no other
        // number, so every language other than 0 takes the German list here.
        const QStringList& instructions = SelectedLanguage == 0 ? InstructionsEnglish : InstructionsGerman;
        Form->Memo3->setPlainText(instructions.join(u'\n'));
    }
    // Because BuildAgreementText appends, a fresh local list is needed; reusing one would put the
    // agreement in twice.
    QStringList agreement;
    BuildAgreementText(&agreement, SelectedLanguage);
    Form->Memo2->setPlainText(agreement.join(u'\n'));
}

// Returns the name only if its local 8-bit encoding is shorter than 50 bytes. A name of 49 bytes
// passes; one of 50 bytes gives "UNDEFINED", as does an empty result. An exception shows a message
// with code ELS001 and also gives "UNDEFINED".
QString TFormLanguageSelect::GetWindowsUserName() {
    try {
        const std::optional<QString> name = NameSource();
        if (name && name->toLocal8Bit().size() < UserNameBufferSize) return *name;
    } catch (const std::exception& error) {
        ShowMessage(u"[ELS001] "_s + QString::fromLocal8Bit(error.what()));
    }
    return UndefinedUserName();
}

// Ok can be pressed only while the box is checked, since CheckBox1Click keeps Ok's enabled state
// equal to the box. So the accept at the end passes through done and FormClose without ending the
// application.
void TFormLanguageSelect::cmdOkClick() {
    // The writes report their own failures; the dialog closes with Ok regardless.
    Registry.WriteInteger(u"ProgramLanguage"_s, SelectedLanguage);
    Registry.WriteBool(u"DisclaimerConfirmed"_s, true);
    Registry.WriteFloat(u"ConfirmedDate"_s, CurrentDateTimeNumber());
    Registry.WriteString(u"ConfirmedUser"_s, GetWindowsUserName());
    accept();
}

// Terminating the application comes first; the reject then runs done, which also calls FormClose.
void TFormLanguageSelect::cmdCancelClick() {
    TerminateApplication();
    // The quit comes only once control is back in the application's loop;
    // end the modal run now so that its caller sees the refusal at once.
    if (isVisible()) reject();
}

void TFormLanguageSelect::cmdEnglishClick() {
    SelectedLanguage = 0;
    Form->Label3->setText(EnglishSelectedNotice());
    ApplyLanguage();
}

void TFormLanguageSelect::cmdGermanClick() {
    SelectedLanguage = 1;
    Form->Label3->setText(GermanSelectedNotice());
    ApplyLanguage();
}

// Runs on every toggle, including toggles made by code, so Ok is enabled exactly while the box is
// checked.
void TFormLanguageSelect::CheckBox1Click() {
    Form->cmdOk->setEnabled(Form->CheckBox1->isChecked());
}

// Only turning to page 1, the agreement, enables the box. Nothing here disables it again, so once
// the agreement has been seen the box stays usable.
void TFormLanguageSelect::PageControl1Change(int index) {
    if (index == 1) Form->CheckBox1->setEnabled(true);
}

// Any end of the dialog without the box checked ends the whole application, whether it comes from
// Cancel, Escape or the window's close button.
void TFormLanguageSelect::FormClose() {
    if (!Form->CheckBox1->isChecked()) TerminateApplication();
}

// accept, reject and the window's close all arrive here. The visibility check runs FormClose only
// for a dialog that is actually shown, so a done on a hidden dialog does not end the application.
void TFormLanguageSelect::done(int result) {
    if (isVisible()) FormClose();
    QDialog::done(result);
}

// Escape becomes a click on Cancel, so cmdCancelClick runs; every other key goes to QDialog, so
// Enter still reaches the default button.
void TFormLanguageSelect::keyPressEvent(QKeyEvent* event) {
    // Escape is the Cancel button, not a plain rejection.
    if (event->matches(QKeySequence::Cancel)) {
        Form->cmdCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The dialog is centred on the available area of its screen after the base class has shown it. For
// example, with an available centre of (960, 520) and a 450 × 324 rect whose centre is (224, 161),
// it moves to (736, 359). Without a screen, the dialog stays where it was put.
void TFormLanguageSelect::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* shown = screen()) move(shown->availableGeometry().center() - rect().center());
}
