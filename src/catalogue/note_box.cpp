/*
 * Keeps one note box and its stored note in step through a NoteEdit. Begin records the note's key
 * and the box's starting text. Leave and Settle save through SaveBox, which settles a conflict
 * with another writer by asking the user, then rewrites the box with the stored text. A failure is
 * reported once per input: ForThisInput sets a flag that a zero-delay timer clears, so a repeat
 * within the same pass of the event loop asks no second question.
 */
#include "catalogue/note_box.h"

#include "catalogue/note_texts.h"
#include "platform/dialog_service.h"
#include "platform/stop_request.h"
#include "shell/app_state.h"
#include "store/backend.h"
#include "text/win1252.h"

#include <QPlainTextEdit>
#include <QTimer>

namespace quintar {

NotesAccess NotesOf(AppState& state)
{
    // When notes are marked unavailable or the table is not open, this returns an empty access,
    // which tests false.
    if (state.NotesUnavailable || !state.Notes.isOpen())
        return {};
    return {state.Notes.database.get(), state.Notes.table.get()};
}

NoteKeeper::NoteKeeper(QPlainTextEdit& box, std::function<NotesAccess()> notes, std::function<int()> language)
    : box_(box)
    , notes_(std::move(notes))
    , language_(std::move(language))
{
}

void NoteKeeper::Begin(const std::string& key)
{
    edit_.Begin(notes_(), key, box_.toPlainText().toStdString());
}

void NoteKeeper::Leave(bool clickFollows)
{
    // Any state other than Pending, including after a resolved conflict, returns quietly.
    if (SaveBox() != NoteEdit::State::Pending)
        return;
    ForThisInput(failedThisInput_);
    // When a click follows, nothing is reported here. The flag set just above lets Settle, run for
    // that click, go straight to its question instead of saving again.
    if (!clickFollows)
        ReportNoteSaveFailure(edit_.Failure());
}

bool NoteKeeper::Settle(bool editing)
{
    // Nothing to settle when no edit is under way and nothing is unstored.
    if (!editing && !Unstored())
        return true;
    // After a Stay in this same input, the user is not asked again until the timer clears the
    // flag.
    if (stayedThisInput_)
        return false;
    // If Leave failed in this same input and the note is still unstored, the first pass skips the
    // save and asks at once.
    bool tried = failedThisInput_ && Unstored();
    const NoteTexts& texts = NoteTextsFor(language_());
    for (;;) {
        if (!tried && SaveBox() != NoteEdit::State::Pending)
            return true;
        tried = false;
        // A program that is being ended does not ask: the note stays unstored.
        if (StopRequested())
            return true;
        MessageBoxRequest question{FillIn(texts.unstored, NoteSaveFailureText(edit_.Failure())),
                                   ProgramTitle,
                                   MessageIcon::Exclamation,
                                   MessageButtons::YesNoCancel,
                                   MessageAnswer::Cancel,
                                   {texts.retry, texts.discard, texts.stay}};
        // Cancel is the default answer; it and closing the box both fall to Stay.
        switch (Dialogs().messageBox(question)) {
        case MessageAnswer::Yes: // Retry, now: a lost server is tried again at once
            if (const NotesAccess notes = notes_())
                notes.database->Backend().RetryNow();
            continue;
        case MessageAnswer::No: // Discard
            edit_.Discard();
            ShowStored();
            return true;
        default: // Stay
            ForThisInput(stayedThisInput_);
            return false;
        }
    }
}

NoteEdit::State NoteKeeper::SaveBox()
{
    // When Save returns Conflict, ResolveConflict loops until the conflict ends, so the state
    // returned is read afresh from edit_.
    NoteEdit::State state = edit_.Save(notes_(), box_.toPlainText().toStdString());
    if (state == NoteEdit::State::Conflict)
        ResolveConflict();
    else if (state == NoteEdit::State::Stored)
        ShowStored();
    return edit_.state();
}

void NoteKeeper::ResolveConflict()
{
    const NoteTexts& texts = NoteTextsFor(language_());
    while (edit_.state() == NoteEdit::State::Conflict) {
        const std::optional<std::string>& other = edit_.Other();
        // The other note is converted with FromQString, so the message gets it in Windows-1252. A
        // deleted other note is shown with the deleted text instead.
        const std::string shown = other ? FromQString(QString::fromStdString(*other)) : std::string(texts.deleted);
        MessageBoxRequest question{FillIn(texts.conflict, shown),
                                   ProgramTitle,
                                   MessageIcon::Question,
                                   MessageButtons::YesNoCancel,
                                   MessageAnswer::Cancel,
                                   {texts.keepMine, texts.takeOther, texts.keepBoth}};
        // Stays KeepBoth when the program is being ended, and when the user cancels or closes the
        // box.
        NoteEdit::Choice choice = NoteEdit::Choice::KeepBoth; // closing the box loses nothing
        if (!StopRequested()) {
            const MessageAnswer answer = Dialogs().messageBox(question);
            if (answer == MessageAnswer::Yes)
                choice = NoteEdit::Choice::KeepMine;
            else if (answer == MessageAnswer::No)
                choice = NoteEdit::Choice::TakeOther;
        }
        // If Resolve leaves the state at Conflict, the loop asks again with the newest other note.
        edit_.Resolve(notes_(), choice, box_.toPlainText().toStdString());
        if (edit_.state() == NoteEdit::State::Stored) {
            ShowStored();
            // The warning is shown only for KeepBoth, and only when JoinCut reports that the
            // joined text was cut.
            if (choice == NoteEdit::Choice::KeepBoth && edit_.JoinCut())
                Dialogs().message(texts.bothCut, MessageIcon::Exclamation);
        }
    }
}

void NoteKeeper::ShowStored()
{
    const QString text = QString::fromStdString(edit_.Shown());
    // Comparing first leaves a box that already shows the stored text untouched, caret and undo
    // history included.
    if (box_.toPlainText() != text)
        box_.setPlainText(text);
}

void NoteKeeper::ForThisInput(bool& flag)
{
    flag = true;
    // The flag is captured by reference and must outlive this event-loop pass. The box is the
    // timer's context, so the reset is dropped if the box is destroyed first.
    QTimer::singleShot(0, &box_, [&flag] { flag = false; });
}

} // namespace quintar
