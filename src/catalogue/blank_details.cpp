#include "catalogue/blank_details.h"

#include "platform/dialog_service.h"
#include "text/scramble.h"
#include "text/win1252.h"

#include <algorithm>

namespace quintar {

namespace {
constexpr const char* PictureIndex = "NAME";
constexpr const char* PictureField = "PICTURE";
constexpr const char* NoteIndex = "BEZEICHNUNG";
constexpr const char* NoteKeyField = "BEZEICHNUNG";
constexpr const char* NoteTextField = "NOTIZ";

void UseIndex(store::Table& table, const char* index)
{
    if (table.Index() != index)
        table.SetIndex(index);
}

NoteSave Outcome(NoteSaveResult result)
{
    NoteSave save;
    save.result = result;
    return save;
}

bool IsBlank(const std::string& text)
{
    return TrimBlanks(text).empty();
}
} // namespace

std::string PictureNameOf(const std::string& storedErrebiNumber)
{
    return ScrambleText(PictureBaseName(UnscrambleText(storedErrebiNumber)));
}

std::optional<std::string> FindStoredPicture(store::Table& pictures, const std::string& pictureName)
{
    if (IsBlank(pictureName) || pictures.RecordCount() == 0)
        return std::nullopt;
    UseIndex(pictures, PictureIndex);
    pictures.Seek("=", pictureName);
    if (pictures.NoMatch())
        return std::nullopt;
    // A row without picture data shows the logo like a missing picture.
    return pictures.Value(PictureField);
}

std::string NoteKey(const std::string& fieldCode, const std::string& plainNumber)
{
    const std::string number = TrimBlanks(plainNumber);
    if (number.empty())
        return {};
    return std::string(1, static_cast<char>(fieldCode.size())) + fieldCode + number;
}

std::vector<std::string> CandidateNoteKeys(const store::Table& keyBlanks)
{
    std::vector<std::string> keys;
    const auto& fields = keyBlanks.Definition().Fields;
    // The first field (ORG) never keys a note.
    for (std::size_t i = 1; i < fields.size(); ++i) {
        std::string key = NoteKey(fields[i].Name, UnscrambleText(keyBlanks.Text(static_cast<int>(i))));
        if (!key.empty())
            keys.push_back(std::move(key));
    }
    return keys;
}

std::string FirstNoteKey(const store::Table& keyBlanks)
{
    auto keys = CandidateNoteKeys(keyBlanks);
    return keys.empty() ? std::string() : keys.front();
}

std::optional<std::string> FindBlankNote(store::Table* notes, const store::Table& keyBlanks)
{
    if (!notes || notes->RecordCount() == 0)
        return std::nullopt;
    const std::vector<std::string> keys = CandidateNoteKeys(keyBlanks);
    // All keys in one seek (one query on a server); a row without text
    // passes the search on to the keys after its own.
    auto rest = keys.begin();
    while (rest != keys.end()) {
        UseIndex(*notes, NoteIndex);
        notes->SeekFirstOf(std::vector<std::string>(rest, keys.end()));
        if (notes->NoMatch())
            return std::nullopt;
        if (auto text = notes->Value(NoteTextField))
            return text;
        rest = std::find(rest, keys.end(), notes->Text(NoteKeyField));
        if (rest != keys.end())
            ++rest;
    }
    return std::nullopt;
}

NoteSave SaveBlankNote(store::Table& notes, const std::string& key, const std::string& text)
{
    if (key.empty())
        return Outcome(NoteSaveResult::Unchanged);
    const bool emptied = IsBlank(text);
    try {
        bool found = false;
        if (notes.RecordCount() > 0) {
            UseIndex(notes, NoteIndex);
            notes.Seek("=", key);
            found = !notes.NoMatch();
        }
        if (!found) {
            if (emptied)
                return Outcome(NoteSaveResult::Unchanged);
            notes.AddNew();
            notes.SetValue(NoteKeyField, key);
            notes.SetValue(NoteTextField, text);
            notes.Update();
            return Outcome(NoteSaveResult::Stored);
        }
        if (emptied) {
            notes.Delete();
            return Outcome(NoteSaveResult::Deleted);
        }
        notes.Edit();
        notes.SetValue(NoteKeyField, key);
        notes.SetValue(NoteTextField, text);
        notes.Update();
        return Outcome(NoteSaveResult::Replaced);
    } catch (const std::exception& e) {
        NoteSave failed{NoteSaveResult::Failed, store::StoreErrorKind::Other, e.what()};
        if (const auto* storeError = dynamic_cast<const store::StoreError*>(&e))
            failed.errorKind = storeError->Kind();
        failed.serverLost = dynamic_cast<const store::ServerLost*>(&e) != nullptr;
        // Leave no half-made row pending on the shared cursor.
        try {
            notes.CancelUpdate();
        } catch (const std::exception&) {
        }
        return failed;
    }
}

void ReportNoteSaveFailure(const NoteSave& save)
{
    const std::string text = save.errorKind == store::StoreErrorKind::Locked ? NotesLockedMessage : save.errorText;
    Dialogs().messageBox({text, ProgramTitle, MessageIcon::Stop, MessageButtons::Ok, MessageAnswer::Ok});
}

bool SaveNoteOfBox(store::Table* notes, const std::string& key, const std::string& text)
{
    if (!notes || key.empty())
        return true;
    const NoteSave save = SaveBlankNote(*notes, key, text);
    if (save.result == NoteSaveResult::Failed && save.serverLost)
        throw store::ServerLost(save.errorText);
    if (save.result == NoteSaveResult::Failed) {
        ReportNoteSaveFailure(save);
        return false;
    }
    return true;
}

} // namespace quintar
