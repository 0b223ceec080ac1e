/*
 * Asks before emptying a catalogue's table, then runs DropTableAndCompact under an hourglass with
 * the number index paused. A failure is only recorded inside the hourglass scope; its message box
 * comes after the hourglass is gone.
 */
#include "maintenance/delete_all.h"

#include "finder/number_index.h"
#include "platform/dialog_service.h"

namespace quintar::maintenance {

bool ConfirmDeleteAll()
{
    Dialogs().beep();
    MessageBoxRequest question;
    question.text = "Wollen Sie wirklich den gesamten Datenbestand l\xF6schen?";
    question.title = "Meldung";
    question.icon = MessageIcon::Stop;
    question.buttons = MessageButtons::YesNo;
    question.defaultButton = MessageAnswer::No;
    return Dialogs().messageBox(question) == MessageAnswer::Yes;
}

bool RunDeleteAll(OpenStore& store, Catalogue catalogue)
{
    if (!ConfirmDeleteAll())
        return false;
    std::string failure;
    {
        Hourglass hourglass;
        try {
            // The pause lives only for the block, so the index resumes whether the drop succeeds
            // or throws.
            const finder::NumberIndexPause pause; // the store is replaced under a rebuild
            DropTableAndCompact(store, catalogue);
        } catch (const std::exception& e) {
            failure = std::string("Der Datenbestand konnte nicht gel\xF6scht werden: ") + e.what();
        }
    }
    // An empty string means success, since every caught failure gets a non-empty text.
    if (!failure.empty()) {
        Dialogs().messageBox({ failure, ProgramTitle, MessageIcon::Stop, MessageButtons::Ok, MessageAnswer::Ok });
        return false;
    }
    return true;
}

} // namespace quintar::maintenance
