/*
 * Shared helpers for the admin commands: opening a catalogue store locally or on a server, reading
 * scrambled Windows-1252 rows as trimmed UTF-8 and CSV lines, a terminal progress bar, supplier
 * lookup, a headless Qt application and error output. OpenCatalogueTable builds on
 * OpenCatalogueStore. PlainRow and FieldNames both walk the table definition, giving one entry per
 * field in the same order.
 */
#include "admin/admin_support.h"

#include "finder/number_index.h"
#include "platform/directories.h"
#include "shell/app_state.h"
#include "shell/settings.h"
#include "store/catalogue_schema.h"
#include "store/server_store.h"
#include "text/scramble.h"
#include "text/win1252.h"

#include <QGuiApplication>
#include <QString>
#include <iostream>
#include <unistd.h>

namespace quintar::admin {

OpenCatalogue::~OpenCatalogue()
{
    // The table is closed before the database it was opened from; a moved-from OpenCatalogue holds
    // nulls and closes nothing.
    if (table)
        table->Close();
    if (database)
        database->Close();
}

std::unique_ptr<store::Database> OpenCatalogueStore(const AdminContext& context, const char* storeFile)
{
    // A non-empty server name selects server mode; otherwise the store file name is appended
    // directly to the data directory.
    if (!context.server.empty())
        return store::OpenServerDatabase(store::ServerAddress(context.server), storeFile);
    return store::Database::OpenDatabase(context.dataDirectory + storeFile);
}

OpenCatalogue OpenCatalogueTable(const AdminContext& context, const char* storeFile, const char* tableName)
{
    OpenCatalogue open;
    open.database = OpenCatalogueStore(context, storeFile);
    // The name is compared in upper case, so any spelling of the key-blank table name keeps the
    // number index before the table opens.
    if (UpperCase1252(tableName) == schema::KeyBlankTableName)
        finder::KeepNumberIndex(*open.database);
    open.table = open.database->OpenTable(tableName);
    return open;
}

std::string Utf8(const std::string& text1252)
{
    return ToQString(text1252).toUtf8().toStdString();
}

std::string CsvLine(const std::vector<std::string>& fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        const std::string& f = fields[i];
        // Fields without a comma, quote, CR or LF go in bare; otherwise quotes are doubled and the
        // field wrapped, so a"b becomes "a""b".
        if (f.find_first_of(",\"\r\n") == std::string::npos) {
            line += f;
            continue;
        }
        line += '"';
        for (char c : f) {
            if (c == '"')
                line += '"';
            line += c;
        }
        line += '"';
    }
    return line + '\n';
}

std::vector<std::string> PlainRow(const store::Table& table)
{
    std::vector<std::string> row;
    for (size_t f = 0; f < table.Definition().Fields.size(); ++f) {
        std::string value = UnscrambleText(table.Text(static_cast<int>(f)));
        // An all-blank value gives npos, and npos + 1 wraps to 0, so the whole value is erased.
        value.erase(value.find_last_not_of(' ') + 1);
        row.push_back(Utf8(value));
    }
    return row;
}

std::vector<std::string> FieldNames(const store::Table& table)
{
    std::vector<std::string> names;
    for (const store::Field& field : table.Definition().Fields)
        names.push_back(Utf8(field.Name));
    return names;
}

ProgressBar::ProgressBar()
    : shown_(isatty(STDERR_FILENO) == 1)
{
}

void ProgressBar::operator()(std::int64_t done, std::int64_t total)
{
    if (!shown_ || total <= 0)
        return;
    // With Width 40, done 5 of total 20 gives 10 filled cells; the final call with done == total
    // always redraws.
    const int filled = static_cast<int>(Width * done / total);
    if (filled == filled_ && done != total)
        return; // redraw only when the bar grows
    filled_ = filled;
    std::cerr << "\r[" << std::string(size_t(filled), '#') << std::string(size_t(Width - filled), '.') << "] " << done
              << "/" << total << std::flush;
    drawn_ = true;
}

void ProgressBar::finish()
{
    if (drawn_)
        std::cerr << "\n";
    // Cleared so the destructor's own finish call adds no second line break.
    drawn_ = false;
}

int FindSupplier(const std::string& localText)
{
    const std::string wanted = UpperCase1252(PathText(localText));
    // Returns the first index whose field code or upper-cased display name equals the upper-cased
    // text.
    for (int s = 0; s < SupplierCount; ++s)
        if (wanted == Suppliers()[static_cast<std::size_t>(s)].fieldCode
            || wanted == UpperCase1252(Suppliers()[static_cast<std::size_t>(s)].displayName))
            return s;
    return -1;
}

namespace {

// Qt's remark that a session has no runtime folder says nothing about the chart.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (message.startsWith(QLatin1String("QStandardPaths:")))
        return;
    std::cerr << (type == QtDebugMsg || type == QtInfoMsg ? "" : "quintar-admin: ") << message.toLocal8Bit().constData()
              << "\n";
}

} // namespace

std::unique_ptr<QGuiApplication> StartGuiApplication()
{
    // Only one Qt application can exist in a process.
    if (QCoreApplication::instance())
        return nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietMessages);
    // Static because QGuiApplication keeps referring to argc and argv for its whole lifetime.
    static int argc = 1;
    static char name[] = "quintar-admin";
    static char* argv[] = { name, nullptr };
    return std::make_unique<QGuiApplication>(argc, argv);
}

int SettingLanguage()
{
    AppState state;
    state.WindowsDirectory = WindowsDirectory();
    ReadSettings(state);
    const int language = state.Settings.Language();
    // Values outside 1 to 5 fall back to 2.
    return language >= 1 && language <= 5 ? language : 2;
}

int Fail(const std::string& message, int status)
{
    std::cerr << "quintar-admin: " << message << "\n";
    return status;
}

} // namespace quintar::admin
