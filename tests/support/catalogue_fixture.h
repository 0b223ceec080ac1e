#pragma once

// A small real catalogue for tests: the four stores created with the
// catalogue schema in a temporary folder, opened into an AppState that is
// installed as the process's state for the fixture's lifetime. Rows are
// given in plain text and stored as the program stores them.

#include "shell/app_state.h"
#include "store/server_address.h"
#include "support/temp_dir.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quintar::test {

// The plain numbers of one key blank by field code ("BOE" -> "12AB");
// a field not named holds two blanks, as the importers store "no number".
using KeyBlankNumbers = std::map<std::string, std::string>;

struct VehicleRow {
    std::string make;
    std::string yearFrom;
    std::string yearTo;
    std::string type;
    std::array<std::string, 5> locks; // Errebi numbers of the five lock positions
    std::string kind; // "AUTO", "LKW", "MOTORRAD"
};

// Switches `state` to the stores on `server` (the catalogue pushed there), as
// a start-up with SERVER= makes it.
void OpenOnServer(AppState& state, const store::ServerAddress& server);

class CatalogueFixture {
public:
    CatalogueFixture();
    ~CatalogueFixture();
    CatalogueFixture(const CatalogueFixture&) = delete;
    CatalogueFixture& operator=(const CatalogueFixture&) = delete;

    AppState& state() { return state_; }
    const TempDir& dir() const { return dir_; }

    // Texts are Windows-1252; every value is scrambled on the way in.
    void addKeyBlank(const KeyBlankNumbers& numbers);
    // Many blanks in one transaction.
    void addKeyBlanks(const std::vector<KeyBlankNumbers>& blanks);
    void addVehicle(const VehicleRow& vehicle);
    // A picture under its plain name, stored as the picture import stores a
    // file (its first four bytes zeroed).
    void addPicture(const std::string& plainName, const std::string& fileBytes);

    // Notes are stored exactly as given (the key as composed, the text UTF-8).
    void addNote(const std::string& key, const std::optional<std::string>& text);
    // The note text under `key`; nothing when no row has that key.
    std::optional<std::string> note(const std::string& key);
    // Every note row, key -> text ("" for a null text).
    std::map<std::string, std::string> notes();
    // LAGER.MDB made and opened as start-up makes and opens it (the stock is
    // otherwise unavailable).
    void addStockStore();

    // As after a failed creation of NOTIZ.MDB: notes store closed, NotesUnavailable set.
    void disableNotes();

    // A picture file in the stored layout: `black` holds width x height
    // pixels row by row.
    static std::string PictureFile(int width, int height, const std::vector<bool>& black);
    // A picture file of one solid black rectangle.
    static std::string SolidPictureFile(int width, int height);

private:
    TempDir dir_;
    AppState state_;
    AppState* previous_ = nullptr;
};

} // namespace quintar::test
