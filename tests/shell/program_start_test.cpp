// The start of the installed programs on a user's account, run as the
// programs: read-only commands before the first start, a user's folder
// emptied to reset the demo, a --data folder without a catalogue, no display,
// and the server mode (no local folder; a push of a folder without notes).

#include "store/catalogue_schema.h"
#include "store/server_address.h"
#include "store/server_store.h"
#include "support/postgres_server.h"
#include "support/temp_dir.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include <csignal>

namespace quintar {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::TestDatabase;

struct Outcome {
    int status = -1; // -1: ended by a signal
    std::string out, err;
};

// The lines a program wrote itself ("quintar: ...", "quintar-admin: ..."),
// not Qt's warnings about the offscreen platform.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.rfind("quintar", 0) == 0)
            lines.push_back(line);
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// An installation as the package lays it out (programs in usr/bin, the demo
// catalogue in usr/share/quintar-demo) and a new user's account (HOME, no
// XDG variables), each in a folder of the test's own.
class ProgramStartTest : public ::testing::Test {
protected:
    ProgramStartTest()
    {
        fs::permissions(runtime.path(), fs::perms::owner_all, fs::perm_options::replace);
        fs::create_directories(bin());
        for (const char* program : { INSTALLED_QUINTAR, INSTALLED_ADMIN })
            linkOrCopy(program, bin() + "/" + fs::path(program).filename().string());
        fs::create_directories(demo());
        for (const char* store : { schema::KeyBlankStore, schema::VehicleStore, schema::PictureStore })
            linkOrCopy(std::string(DEMO_CATALOGUE) + store, demo() + store);
    }

    static void linkOrCopy(const std::string& from, const std::string& to)
    {
        std::error_code ec;
        fs::create_hard_link(from, to, ec);
        if (ec)
            fs::copy_file(from, to);
    }

    std::string bin() const { return (installation.path() / "usr/bin").string(); }
    std::string demo() const { return (installation.path() / "usr/share/quintar-demo").string() + "/"; }
    std::string userFolder() const { return home.dir() + ".local/share/quintar/"; }
    std::string settingsFile() const { return home.dir() + ".config/quintar/MOBILARO.INI"; }

    void useServer(const std::string& uri)
    {
        fs::create_directories(fs::path(settingsFile()).parent_path());
        std::ofstream(settingsFile()) << "[DATENBANK]\nSERVER=" << uri << "\n";
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* variable : { "XDG_DATA_HOME", "XDG_CONFIG_HOME", "DISPLAY", "WAYLAND_DISPLAY" })
            env.remove(variable);
        env.insert("HOME", QString::fromStdString(home.path().string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return env;
    }

    Outcome admin(const QStringList& arguments)
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QString::fromStdString(bin() + "/quintar-admin"), arguments);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString() };
    }

    // Runs quintar until `started` says it is up or it says on stderr why it
    // cannot start (then it waits at its message box), then ends it as a
    // logout does: status 0 after a start, 1 after a failed one.
    Outcome quintar(
        const QStringList& arguments, const std::function<bool(qint64 pid)>& started, const QProcessEnvironment& env)
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QString::fromStdString(bin() + "/quintar"), arguments);
        EXPECT_TRUE(process.waitForStarted());
        std::string err;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (process.state() == QProcess::Running && std::chrono::steady_clock::now() < deadline) {
            process.waitForReadyRead(50);
            err += process.readAllStandardError().toStdString();
            if (err.find("quintar: ") != std::string::npos || started(process.processId()))
                break;
        }
        if (process.state() == QProcess::Running)
            ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        EXPECT_TRUE(process.waitForFinished(60000));
        err += process.readAllStandardError().toStdString();
        return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), err };
    }
    Outcome quintar(const QStringList& arguments, const std::function<bool(qint64 pid)>& started)
    {
        return quintar(arguments, started, environment());
    }

    // Up on the SQLite stores of `folder`: its notes store open (its lock file names the program).
    static std::function<bool(qint64)> notesOpenIn(const std::string& folder)
    {
        return [folder](qint64 pid) {
            std::ifstream in(folder + "NOTIZ.LDB");
            const std::string holders(std::istreambuf_iterator<char>(in), {});
            return holders.find(" " + std::to_string(pid)) != std::string::npos;
        };
    }

    TempDir installation, home, runtime, work;
};

// The demo's blank QX102 as quintar-admin finds it.
bool FindsTheDemo(const Outcome& run)
{
    return run.status == 0 && run.out.find("QX102") != std::string::npos;
}

TEST_F(ProgramStartTest, ReadOnlyCommandsMakeNoFolderAndSayHowToGetACatalogue)
{
    const QString out = QString::fromStdString(work.dir());
    const std::vector<QStringList> readers { { "lookup", "QX102", "--supplier", "ERR" }, { "find", "QX1" },
        { "export", "keyblanks" }, { "chart", "--from", "ERR", "--to", "BOE", out + "chart.pdf" },
        { "render-picture", "QX102", out + "profile.png" }, { "notes", "export", "-" },
        { "pull", "--to", out + "copy" } };
    const auto saysNoCatalogue = [&](const QStringList& command, const std::string& why) {
        const Outcome run = admin(command);
        EXPECT_EQ(run.status, 2) << why << ": " << command.join(' ').toStdString() << "\n" << run.err;
        EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_NE(run.err.find("no catalogue yet in " + userFolder()), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("start quintar once"), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    };

    // A new account: nothing is made, so the first start still gets the demo.
    for (const QStringList& command : readers)
        saysNoCatalogue(command, "before the first start");
    EXPECT_FALSE(fs::exists(userFolder()));
    EXPECT_TRUE(fs::is_empty(work.path())) << "no chart or picture written";

    // A folder emptied of its stores, its notes kept, is no catalogue either.
    fs::create_directories(userFolder());
    std::ofstream(userFolder() + schema::NotesStore) << "";
    for (const QStringList& command : readers)
        saysNoCatalogue(command, "emptied folder");
    fs::remove_all(userFolder());

    // A --data folder that does not exist is said to be missing, and not made.
    const QString missing = out + "missing";
    const Outcome given = admin({ "--data", missing, "lookup", "QX102" });
    EXPECT_EQ(given.status, 2);
    EXPECT_NE(given.err.find("the folder " + work.dir() + "missing/ does not exist"), std::string::npos) << given.err;
    EXPECT_FALSE(fs::exists(missing.toStdString()));

    // The first start copies the demo, and the same commands find it.
    const Outcome first = quintar({}, notesOpenIn(userFolder()));
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(FindsTheDemo(admin(readers[0])));
}

TEST_F(ProgramStartTest, AnEmptiedUsersFolderIsFilledFromTheDemoAndKeepsItsNotes)
{
    // A user who emptied the folder to reset the demo, and met the old start
    // that then made NOTIZ.MDB alone and stopped: a note of theirs is in it.
    fs::create_directories(userFolder());
    {
        auto notes = store::Database::CreateDatabase(userFolder() + schema::NotesStore);
        CreateNotesTable(*notes);
        auto table = notes->OpenTable(schema::NotesTableName);
        table->AddNew();
        table->SetValue("BEZEICHNUNG",
            std::string("\x03"
                        "ERRQX102"));
        table->SetValue("NOTIZ", std::string("Kunde Meier: zwei Stück"));
        table->Update();
        table->Close();
        notes->Close();
    }
    const Outcome run = quintar({}, notesOpenIn(userFolder()));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Lines(run.err).empty()) << run.err;
    for (const char* store : { schema::KeyBlankStore, schema::VehicleStore, schema::PictureStore })
        EXPECT_EQ(fs::file_size(userFolder() + store), fs::file_size(demo() + store)) << store;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(userFolder()))
        if (entry.path().filename().string()[0] == '.')
            left.push_back(entry.path().filename().string());
    EXPECT_TRUE(left.empty()) << "temporary folder left: " << left[0];
    EXPECT_TRUE(FindsTheDemo(admin({ "lookup", "QX102", "--supplier", "ERR" })));

    auto notes = store::Database::OpenDatabase(userFolder() + schema::NotesStore);
    auto table = notes->OpenTable(schema::NotesTableName);
    ASSERT_EQ(table->RecordCount(), 1);
    table->MoveFirst();
    EXPECT_EQ(table->Text("NOTIZ"), "Kunde Meier: zwei Stück");
}

TEST_F(ProgramStartTest, ADataFolderWithoutACatalogueIsSaidAndGetsNoNotesStore)
{
    fs::create_directories(work.dir() + "empty");
    fs::create_directories(work.dir() + "partial");
    for (const char* store : { schema::VehicleStore, schema::PictureStore })
        fs::copy_file(demo() + store, work.dir() + "partial/" + store);
    const struct {
        std::string folder;
        std::string said;
    } cases[] = {
        { work.dir() + "missing/", "Ordner *" + work.dir() + "missing/* existiert nicht!" },
        { work.dir() + "empty/", "Im Ordner *" + work.dir() + "empty/* liegt kein Katalog" },
        { work.dir() + "partial/", "Datei nicht gefunden: " + work.dir() + "partial/QUINTAR.MDB" },
    };
    for (const auto& c : cases) {
        const Outcome run = quintar({ "--data", QString::fromStdString(c.folder) }, notesOpenIn(c.folder));
        EXPECT_EQ(run.status, 1) << c.folder;
        ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(c.folder + schema::NotesStore)) << c.folder;
    }
    EXPECT_FALSE(fs::exists(work.dir() + "missing"));
    EXPECT_FALSE(fs::exists(userFolder()));
}

TEST_F(ProgramStartTest, WithoutADisplayItSaysSoInOneLineAndExits2)
{
    const struct {
        std::map<QString, QString> environment; // "" removes the variable
        QStringList arguments;
    } cases[] = {
        { { { "QT_QPA_PLATFORM", "" } }, {} }, // Qt's default, nothing set
        { { { "QT_QPA_PLATFORM", "xcb" }, { "DISPLAY", ":97" } }, {} }, // no X server there
        { { { "QT_QPA_PLATFORM", "wayland;xcb" }, { "WAYLAND_DISPLAY", "wayland-97" } }, {} },
        { { { "QT_QPA_PLATFORM", "offscreen" } }, { "-platform", "xcb" } }, // the command line wins
    };
    for (const auto& c : cases) {
        QProcessEnvironment env = environment();
        for (const auto& [name, value] : c.environment)
            value.isEmpty() ? env.remove(name) : env.insert(name, value);
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QString::fromStdString(bin() + "/quintar"), c.arguments);
        ASSERT_TRUE(process.waitForFinished(60000));
        const std::string err = process.readAllStandardError().toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << err;
        EXPECT_EQ(process.exitCode(), 2) << err;
        EXPECT_EQ(Lines(err).size(), 1u) << err;
        EXPECT_NE(err.find("quintar: no display found"), std::string::npos) << err;
    }
    EXPECT_FALSE(fs::exists(userFolder())) << "nothing is made without a display";
}

// The server mode, on the suite's PostgreSQL.
class ProgramOnServerTest : public ProgramStartTest {
protected:
    // Up on the server: its four stores open, one connection each.
    std::function<bool(qint64)> storesOpenOnServer() const
    {
        const std::string uri = database.uri();
        const std::string name = database.name();
        return [uri, name](qint64) {
            const char* keywords[] = { "dbname", "application_name", nullptr };
            const char* values[] = { uri.c_str(), "program_start_test", nullptr };
            PGconn* conn = PQconnectdbParams(keywords, values, 1);
            int sessions = 0;
            if (PQstatus(conn) == CONNECTION_OK) {
                const char* parameters[] = { name.c_str() };
                PGresult* result = PQexecParams(conn,
                    "SELECT count(*) FROM pg_stat_activity WHERE datname = $1 AND "
                    "application_name = 'quintar'",
                    1, nullptr, parameters, nullptr, nullptr, 0);
                if (PQresultStatus(result) == PGRES_TUPLES_OK)
                    sessions = std::atoi(PQgetvalue(result, 0, 0));
                PQclear(result);
            }
            PQfinish(conn);
            return sessions >= 4;
        };
    }
    bool notesWhole() const
    {
        return store::ServerTableExists(
            store::ServerAddress(database.uri()), schema::NotesStore, schema::NotesTableName);
    }

    TestDatabase database;
};

TEST_F(ProgramOnServerTest, APushWithoutNotesLeavesAWholeNotesStoreAndAHalfMadeOneIsCompleted)
{
    const QString uri = QString::fromStdString(database.uri());
    // The demo as installed holds no NOTIZ.MDB.
    const Outcome push = admin({ "--server", uri, "push", "--from", QString::fromStdString(demo()) });
    ASSERT_EQ(push.status, 0) << push.err;
    EXPECT_TRUE(notesWhole()) << "after the push";
    useServer(database.uri());
    const Outcome counter = quintar({}, storesOpenOnServer());
    EXPECT_EQ(counter.status, 0) << counter.err;
    EXPECT_TRUE(Lines(counter.err).empty()) << counter.err;

    // A notes store a push of an older program left without its table: the
    // next start completes it.
    store::OpenServerDatabase(store::ServerAddress(database.uri()), schema::NotesStore)
        ->DeleteTableDef(schema::NotesTableName);
    ASSERT_FALSE(notesWhole());
    const Outcome completing = quintar({}, storesOpenOnServer());
    EXPECT_EQ(completing.status, 0) << completing.err;
    EXPECT_TRUE(Lines(completing.err).empty()) << completing.err;
    EXPECT_TRUE(notesWhole()) << "after the start";
}

TEST_F(ProgramOnServerTest, NeedsAndMakesNoLocalDataFolder)
{
    const QString uri = QString::fromStdString(database.uri());
    ASSERT_EQ(admin({ "--server", uri, "push", "--from", QString::fromStdString(demo()) }).status, 0);
    useServer(database.uri());
    // No demo installed either: nothing of the folder rules is needed.
    fs::remove_all(demo());

    const Outcome counter = quintar({}, storesOpenOnServer());
    EXPECT_EQ(counter.status, 0) << counter.err;
    EXPECT_TRUE(Lines(counter.err).empty()) << counter.err;
    EXPECT_TRUE(FindsTheDemo(admin({ "lookup", "QX102", "--supplier", "ERR" })));
    EXPECT_FALSE(fs::exists(home.dir() + ".local")) << "a local data folder was made";
}

} // namespace
} // namespace quintar
