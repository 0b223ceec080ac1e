#pragma once

// What the maintenance commands share: opening a catalogue table, texts for
// the terminal, CSV lines.

#include "admin/admin_command.h"
#include "store/store.h"

#include <cstdint>

class QGuiApplication;

#include <memory>
#include <string>
#include <vector>

namespace quintar::admin {

// A store of the data directory with a cursor on its table.
struct OpenCatalogue {
    std::unique_ptr<store::Database> database;
    std::unique_ptr<store::Table> table;
    OpenCatalogue() = default;
    OpenCatalogue(OpenCatalogue&&) = default;
    ~OpenCatalogue();
};

// Opens the store (in the data folder, or on the server in the server mode)
// and its table; throws store::StoreError.
OpenCatalogue OpenCatalogueTable(const AdminContext& context, const char* storeFile, const char* tableName);
std::unique_ptr<store::Database> OpenCatalogueStore(const AdminContext& context, const char* storeFile);

// Windows-1252 to UTF-8 for the terminal; command-line texts come in through PathText.
std::string Utf8(const std::string& text1252);

// One CSV line (with its line end): fields quoted as RFC 4180 does when they
// hold a comma, a quote or a line break.
std::string CsvLine(const std::vector<std::string>& fields);

// The row under the cursor as export shows it: each value unscrambled and
// without trailing blanks, in UTF-8.
std::vector<std::string> PlainRow(const store::Table& table);
std::vector<std::string> FieldNames(const store::Table& table);

// A bar on stderr while it is a terminal; silent when it is a file or pipe.
class ProgressBar {
public:
    ProgressBar();
    ~ProgressBar() { finish(); }
    void operator()(std::int64_t done, std::int64_t total);
    void finish();

private:
    static constexpr int Width = 40;
    bool shown_;
    bool drawn_ = false;
    int filled_ = -1;
};

// The supplier a command-line code names: its field code ("BOE") or its
// display name ("Börkey"), without regard to case; -1 for none.
int FindSupplier(const std::string& localText);

// Fonts and the PDF writer need a GUI application, never a display: one on
// the offscreen platform, its messages said in one line each; null when the
// process has an application already.
std::unique_ptr<QGuiApplication> StartGuiApplication();

// The setting Language of MOBILARO.INI (1-5; 2 when it holds another value).
int SettingLanguage();

// "quintar-admin: " + message on stderr; returns `status`.
int Fail(const std::string& message, int status = 2);

} // namespace quintar::admin
