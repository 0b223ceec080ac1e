/*
 * Keeps the note box within NoteLimit characters and carries a typed note into the notes store. A
 * LimitedNoteEdit checks every typed key, paste, drop and input-method commit with Fits before Qt
 * inserts it, and refuses it whole with a message from NoteTooLongText. A NoteKeeper wraps a
 * NoteEdit: Begin starts an edit with the box's text, Leave and Settle save through SaveBox, which
 * puts any conflict to the person in ResolveConflict until it is settled. Two flags, cleared by a
 * zero-time timer once the program waits for input again, make sure one input asks at most once.
 */
#include "windows/note_box.h"

#include "catalogue/note_texts.h"
#include "look/look.h"
#include "platform/dialog_service.h"
#include "platform/stop_request.h"
#include "shell/app_state.h"
#include "store/backend.h"
#include "text/win1252.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace quintar {

namespace {
constexpr int NoteLimit = 32000;
}

// Any language outside 1 to 5 is set to 2, so the texts below always find a case.
void KeepLanguageInRange(AppState& state)
{
    if (state.Settings.Language() < 1 || state.Settings.Language() > 5)
        state.Settings.SetLanguage(2);
}

// Example: excess 1234 gives "1", separator, "234"; a language other than 1, 3, 4 or 5 gets the
// default text.
std::string NoteTooLongText(int language, int excess)
{
    // Thousands grouped as each language writes them.
    const char separator = language == 1 ? ',' : language == 3 ? '\xA0' : '.';
    // A separator goes before each digit that starts a group of three counted from the right: for
    // "32000", size 5, only i = 2 qualifies, giving "32", separator, "000".
    auto grouped = [separator](int n) {
        std::string digits = std::to_string(n), out;
        for (std::size_t i = 0; i < digits.size(); ++i) {
            if (i > 0 && (digits.size() - i) % 3 == 0)
                out += separator;
            out += digits[i];
        }
        return out;
    };
    const std::string limit = grouped(NoteLimit), over = grouped(excess);
    switch (language) {
    case 1:
        return "A note holds at most " + limit + " characters: " + over
            + (excess == 1 ? " character does" : " characters do") + " not fit. Nothing was inserted.";
    case 3:
        return "Une note contient au plus " + limit + " caract\xE8res : " + over + " caract\xE8re"
            + (excess == 1 ? " ne tient" : "s ne tiennent") + " pas. Rien n'a \xE9t\xE9 ins\xE9r\xE9.";
    case 4:
        return "Una nota contiene al massimo " + limit + " caratteri: " + over
            + (excess == 1 ? " carattere non ci sta" : " caratteri non ci stanno") + ". Non \xE8 stato inserito nulla.";
    case 5:
        return "Una nota admite como m\xE1ximo " + limit + " caracteres: " + over
            + (excess == 1 ? " car\xE1"
                             "cter no cabe"
                           : " caracteres no caben")
            + ". No se ha insertado nada.";
    default:
        return "Eine Notiz fasst h\xF6"
               "chstens "
            + limit + " Zeichen: " + over + (excess == 1 ? " Zeichen passt" : " Zeichen passen")
            + " nicht mehr hinein. Es wurde nichts eingef\xFCgt.";
    }
}

namespace {

// Refuses, whole and with a message, any typing, paste or drop that would
// make the note longer than NoteLimit; what is already in the box stays.
class LimitedNoteEdit final : public QPlainTextEdit {
public:
    // The state is held by reference, so the message always uses the language chosen at that
    // moment.
    LimitedNoteEdit(QWidget* parent, const AppState& state)
        : QPlainTextEdit(parent)
        , state_(state)
    {
    }

protected:
    // Only a key that inserts text is measured; Backspace, arrows and the like carry no printable
    // text and always pass.
    void keyPressEvent(QKeyEvent* event) override
    {
        QString typed = event->text();
        // Return and Enter are counted as the one line break they insert.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            typed = QStringLiteral("\n");
        const bool printable = !typed.isEmpty() && (typed.at(0).isPrint() || typed == QStringLiteral("\n"));
        // Keys held with Ctrl or Alt are shortcuts, so they reach Qt unchecked.
        if (printable && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !Fits(typed.size()))
            return;
        QPlainTextEdit::keyPressEvent(event);
    }
    void insertFromMimeData(const QMimeData* source) override
    {
        // A drop reaches this method as well as a paste. Mime data without text is left to Qt.
        if (source && source->hasText() && !Fits(source->text().size()))
            return;
        QPlainTextEdit::insertFromMimeData(source);
    }
    void inputMethodEvent(QInputMethodEvent* event) override
    {
        // Only the committed text is measured; text still being composed adds nothing yet.
        if (!event->commitString().isEmpty() && !Fits(event->commitString().size())) {
            event->ignore();
            return;
        }
        QPlainTextEdit::inputMethodEvent(event);
    }

private:
    // True when `inserted` characters fit in place of the selection; says
    // how many would not when they do not.
    bool Fits(qsizetype inserted)
    {
        const QTextCursor cursor = textCursor();
        // characterCount counts the document's closing paragraph separator, which the person never
        // typed.
        const qsizetype length = document()->characterCount() - 1; // without the final paragraph mark
        const qsizetype after = length - (cursor.selectionEnd() - cursor.selectionStart()) + inserted;
        // A note already longer than the limit may still be edited as long as it does not grow:
        // length 32010, 10 selected characters replaced by 5, gives after 32005, which is allowed.
        if (after <= NoteLimit || after <= length)
            return true;
        // Counted from the larger of the two: length 31990, 5 selected, 20 inserted gives after
        // 32005 and excess 5; past the limit already, the excess is the growth alone.
        const auto excess = static_cast<int>(after - std::max<qsizetype>(length, NoteLimit));
        Dialogs().message(NoteTooLongText(state_.Settings.Language(), excess), MessageIcon::Exclamation);
        return false;
    }

    const AppState& state_;
};

} // namespace

QPlainTextEdit* NoteBox(QWidget* parent, const char* name, const QRect& geometry, const AppState& state)
{
    // The box belongs to `parent`, which deletes it.
    auto* box = new LimitedNoteEdit(parent, state);
    box->setObjectName(QString::fromUtf8(name));
    box->setGeometry(geometry);
    box->setFont(SansFont(8.25, false));
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setTabChangesFocus(true);
    return box;
}

NotesAccess NotesOf(AppState& state)
{
    // An empty NotesAccess tests false, which callers such as Settle check before using the store.
    if (state.NotesUnavailable || !state.Notes.isOpen())
        return {};
    return { state.Notes.database.get(), state.Notes.table.get() };
}

NoteKeeper::NoteKeeper(QPlainTextEdit& box, std::function<NotesAccess()> notes, std::function<int()> language)
    : box_(box)
    , notes_(std::move(notes))
    , language_(std::move(language))
{
}

void NoteKeeper::Begin(const std::string& key)
{
    // The box already shows the stored note, so its text is where the edit starts.
    edit_.Begin(notes_(), key, box_.toPlainText().toStdString());
}

void NoteKeeper::Leave(bool clickFollows)
{
    // Only a save still pending after any conflict was settled counts as a failure here.
    if (SaveBox() != NoteEdit::State::Pending)
        return;
    // Set so that a Settle later in the same input asks at once rather than failing the same save
    // again.
    ForThisInput(failedThisInput_);
    if (!clickFollows)
        ReportNoteSaveFailure(edit_.Failure());
}

bool NoteKeeper::Settle(bool editing)
{
    // Stored and not being typed: there is nothing to lose.
    if (!editing && !Unstored())
        return true;
    // The person already chose Stay during this input; the other handlers give up too, without
    // asking again.
    if (stayedThisInput_)
        return false;
    // A failure during this input skips the first attempt: the loop goes straight to the question.
    bool tried = failedThisInput_ && Unstored();
    const NoteTexts& texts = NoteTextsFor(language_());
    for (;;) {
        if (!tried && SaveBox() != NoteEdit::State::Pending)
            return true;
        tried = false;
        // A program that is being ended does not ask: the note stays unstored.
        if (StopRequested())
            return true;
        MessageBoxRequest question { FillIn(texts.unstored, NoteSaveFailureText(edit_.Failure())), ProgramTitle,
            MessageIcon::Exclamation, MessageButtons::YesNoCancel, MessageAnswer::Cancel,
            { texts.retry, texts.discard, texts.stay } };
        switch (Dialogs().messageBox(question)) {
        // After RetryNow the loop saves again and, if that also fails, asks again.
        case MessageAnswer::Yes: // Retry, now: a lost server is tried again at once
            if (const NotesAccess notes = notes_())
                notes.database->Backend().RetryNow();
            continue;
        case MessageAnswer::No: // Discard
            edit_.Discard();
            ShowStored();
            return true;
        // Cancel or closing the box both mean Stay.
        default: // Stay
            ForThisInput(stayedThisInput_);
            return false;
        }
    }
}

NoteEdit::State NoteKeeper::SaveBox()
{
    NoteEdit::State state = edit_.Save(notes_(), box_.toPlainText().toStdString());
    if (state == NoteEdit::State::Conflict)
        ResolveConflict();
    else if (state == NoteEdit::State::Stored)
        ShowStored();
    // The edit's state, not `state`, is returned, because ResolveConflict may have stored the note
    // or left it pending.
    return edit_.state();
}

void NoteKeeper::ResolveConflict()
{
    const NoteTexts& texts = NoteTextsFor(language_());
    while (edit_.state() == NoteEdit::State::Conflict) {
        const std::optional<std::string>& other = edit_.Other();
        // No other text means the other program deleted the note.
        const std::string shown = other ? FromQString(QString::fromStdString(*other)) : std::string(texts.deleted);
        MessageBoxRequest question { FillIn(texts.conflict, shown), ProgramTitle, MessageIcon::Question,
            MessageButtons::YesNoCancel, MessageAnswer::Cancel, { texts.keepMine, texts.takeOther, texts.keepBoth } };
        // When the program is being ended, no question is asked and both texts are kept.
        NoteEdit::Choice choice = NoteEdit::Choice::KeepBoth; // closing the box loses nothing
        if (!StopRequested()) {
            const MessageAnswer answer = Dialogs().messageBox(question);
            if (answer == MessageAnswer::Yes)
                choice = NoteEdit::Choice::KeepMine;
            else if (answer == MessageAnswer::No)
                choice = NoteEdit::Choice::TakeOther;
        }
        // Resolving can meet yet another change, which leaves the state Conflict and asks again.
        edit_.Resolve(notes_(), choice, box_.toPlainText().toStdString());
        if (edit_.state() == NoteEdit::State::Stored) {
            ShowStored();
            // Joining both texts can exceed what a note holds; JoinCut then says the joined note
            // was shortened.
            if (choice == NoteEdit::Choice::KeepBoth && edit_.JoinCut())
                Dialogs().message(texts.bothCut, MessageIcon::Exclamation);
        }
    }
}

void NoteKeeper::ShowStored()
{
    const QString text = QString::fromStdString(edit_.Shown());
    // Setting the same text again would still reset the cursor and the undo history, so it is set
    // only when different.
    if (box_.toPlainText() != text)
        box_.setPlainText(text);
}

void NoteKeeper::ForThisInput(bool& flag)
{
    flag = true;
    // The timer runs once control returns to the event loop, which ends the current input. It is
    // tied to the box and is dropped if the box goes first.
    QTimer::singleShot(0, &box_, [&flag] { flag = false; });
}

} // namespace quintar
