#pragma once

#include "maintenance/rebuild.h"

namespace quintar::maintenance {

// The hidden "delete all" item of a catalogue window: the beep, the question
// (No by default), the hourglass, then DropTableAndCompact on `store`, the
// catalogue's shared store. Returns true when the table was emptied, so the window shows its
// empty page; false after No, or after a failure, which is reported, and the
// old store stays open as it was.
bool RunDeleteAll(OpenStore& store, Catalogue catalogue);

// "Wollen Sie wirklich den gesamten Datenbestand löschen?" with the beep
// before it; true on Yes. Shared with the picture window.
bool ConfirmDeleteAll();

} // namespace quintar::maintenance
