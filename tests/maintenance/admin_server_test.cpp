// quintar-admin in the server mode, run as the program: push of a folder's
// catalogue (merged notes, a filled server refused, a killed push leaving the
// server as it was), the commands on the server, and URIs it refuses without
// repeating a password.

#include "finder/number_index.h"
#include "maintenance/dbf_writer.h"
#include "store/catalogue_schema.h"
#include "store/demo_marker.h"
#include "store/server_address.h"
#include "store/server_store.h"
#include "support/postgres_server.h"
#include "support/temp_dir.h"
#include "text/scramble.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <unistd.h>

using namespace quintar;
using quintar::test::TempDir;
using quintar::test::TestDatabase;
using quintar::test::TestServer;

namespace {

struct AdminRun {
    int status = -1;
    std::string out, err;
};

class AdminServerTest : public ::testing::Test {
protected:
    TempDir folder, config;
    TestDatabase server;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.path().string()));
        return env;
    }

    AdminRun admin(const QStringList& arguments) { return admin(arguments, environment()); }
    AdminRun admin(const QStringList& arguments, const QProcessEnvironment& env)
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QUINTAR_ADMIN_PROGRAM, arguments);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString() };
    }
    QString uri() const { return QString::fromStdString(server.uri()); }
    store::ServerAddress address() const { return store::ServerAddress(server.uri()); }

    // The folder's catalogue: `blanks` key blanks, two vehicles, one picture,
    // and the notes given (key, text).
    void fillFolder(int blanks, const std::vector<std::pair<std::string, std::string>>& notes)
    {
        ASSERT_EQ(admin({ "--data", QString::fromStdString(folder.dir()), "create" }).status, 0);
        auto quintar = store::Database::OpenDatabase(folder.file("QUINTAR.MDB"));
        auto t = quintar->OpenTable("QUINTAR");
        quintar->BeginTrans();
        for (int i = 0; i < blanks; ++i) {
            t->AddNew();
            for (int f = 0; f < 20; ++f)
                t->SetValue(f, ScrambleText(Suppliers()[static_cast<std::size_t>(f)].fieldCode + std::to_string(i)));
            t->Update();
        }
        quintar->CommitTrans();
        auto mobilaro = store::Database::OpenDatabase(folder.file("MOBILARO.MDB"));
        auto v = mobilaro->OpenTable("MOBILARO");
        for (const char* make : { "FIAT", "OPEL" }) {
            v->AddNew();
            v->SetValue("MARKE", ScrambleText(make));
            v->Update();
        }
        auto picture = store::Database::OpenDatabase(folder.file("PICTURE.MDB"));
        auto p = picture->OpenTable("PICTURE");
        p->AddNew();
        p->SetValue("NAME", ScrambleText("ERR0"));
        std::string bytes;
        for (int c = 0; c < 256; ++c)
            bytes += static_cast<char>(c);
        p->SetValue("PICTURE", bytes);
        p->Update();
        if (notes.empty())
            return;
        auto notesDb = store::Database::CreateDatabase(folder.file("NOTIZ.MDB"));
        CreateNotesTable(*notesDb);
        auto n = notesDb->OpenTable("NOTIZ");
        for (const auto& [key, text] : notes) {
            n->AddNew();
            n->SetValue("BEZEICHNUNG", key);
            n->SetValue("NOTIZ", text);
            n->Update();
        }
    }

    std::int64_t serverRows(const char* store, const char* table)
    {
        auto db = store::OpenServerDatabase(address(), store);
        return db->OpenTable(table)->RecordCount();
    }

    // Connections to the test's database other than the one asking.
    int otherConnections()
    {
        PGconn* watch = PQconnectdb(server.uri().c_str());
        PGresult* r = PQexec(watch,
            "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
            " AND pid <> pg_backend_pid() AND backend_type = 'client backend'");
        const int count = PQntuples(r) == 1 ? std::stoi(PQgetvalue(r, 0, 0)) : -1;
        PQclear(r);
        PQfinish(watch);
        return count;
    }

    std::map<std::string, std::string> serverNotes()
    {
        std::map<std::string, std::string> out;
        auto db = store::OpenServerDatabase(address(), "NOTIZ.MDB");
        auto n = db->OpenTable("NOTIZ");
        for (n->MoveFirst(); !n->EOF(); n->MoveNext())
            out[n->Text("BEZEICHNUNG")] = n->Text("NOTIZ");
        return out;
    }
};

TEST_F(AdminServerTest, PushCopiesTheCatalogueMergesNotesAndRefusesAFilledServer)
{
    fillFolder(3,
        { { "\x03"
            "BOE1",
              "nur im Ordner" },
            { "\x03"
              "CEA2",
                "Ordner-Text" } });
    // The server has notes of its own, one with a key the folder has too.
    {
        auto notes = store::CreateServerDatabase(address(), "NOTIZ.MDB");
        CreateNotesTable(*notes);
        auto n = notes->OpenTable("NOTIZ");
        for (const auto& [key, text] : { std::pair<std::string, std::string> { "\x03"
                                                                               "CEA2",
                                             "Server-Text" },
                 { "\x03"
                   "ILC3",
                     "nur am Server" } }) {
            n->AddNew();
            n->SetValue("BEZEICHNUNG", key);
            n->SetValue("NOTIZ", text);
            n->Update();
        }
    }

    const AdminRun push = admin({ "--server", uri(), "push", "--from", QString::fromStdString(folder.dir()) });
    ASSERT_EQ(push.status, 0) << push.err;
    EXPECT_NE(push.out.find("3 key blanks, 2 vehicles, 1 pictures and 1 notes"), std::string::npos) << push.out;
    EXPECT_NE(push.out.find("CEA2"), std::string::npos) << push.out; // listed: the server's note stays
    EXPECT_EQ(serverRows("QUINTAR.MDB", "QUINTAR"), 3);
    EXPECT_EQ(serverRows("MOBILARO.MDB", "MOBILARO"), 2);
    const std::map<std::string, std::string> expected { { "\x03"
                                                          "BOE1",
                                                            "nur im Ordner" },
        { "\x03"
          "CEA2",
            "Server-Text" },
        { "\x03"
          "ILC3",
            "nur am Server" } };
    EXPECT_EQ(serverNotes(), expected);

    // The pushed catalogue pages and seeks on the server as in the folder,
    // every byte of the picture intact.
    {
        auto db = store::OpenServerDatabase(address(), "QUINTAR.MDB");
        auto t = db->OpenTable("QUINTAR");
        t->SetIndex("ERR");
        t->Seek("=", ScrambleText("ERR1"));
        ASSERT_FALSE(t->NoMatch());
        EXPECT_EQ(t->Text("BOE"), ScrambleText("BOE1"));
        auto pictures = store::OpenServerDatabase(address(), "PICTURE.MDB");
        auto p = pictures->OpenTable("PICTURE");
        p->MoveFirst();
        EXPECT_EQ(p->Text("PICTURE").size(), 256u);
        EXPECT_EQ(static_cast<unsigned char>(p->Text("PICTURE")[255]), 255u);
    }

    // --from without its folder is named as such, not as an unknown argument.
    const AdminRun noFolder = admin({ "--server", uri(), "push", "--from" });
    EXPECT_EQ(noFolder.status, 2);
    EXPECT_EQ(noFolder.err, "quintar-admin: push needs --from DIR\n");

    // Once the server holds a catalogue, only --replace overwrites it.
    const AdminRun again = admin({ "--server", uri(), "push", "--from", QString::fromStdString(folder.dir()) });
    EXPECT_EQ(again.status, 2);
    EXPECT_NE(again.err.find("--replace"), std::string::npos) << again.err;
    EXPECT_EQ(serverRows("QUINTAR.MDB", "QUINTAR"), 3);

    {
        auto quintar = store::Database::OpenDatabase(folder.file("QUINTAR.MDB"));
        auto t = quintar->OpenTable("QUINTAR");
        t->MoveFirst();
        t->Delete();
    }
    const AdminRun replace
        = admin({ "--server", uri(), "push", "--from", QString::fromStdString(folder.dir()), "--replace" });
    ASSERT_EQ(replace.status, 0) << replace.err;
    EXPECT_EQ(serverRows("QUINTAR.MDB", "QUINTAR"), 2);
    EXPECT_EQ(serverNotes(), expected);

    // The other commands follow --server: export reads the server's rows.
    const AdminRun exported = admin({ "--server", uri(), "export", "keyblanks" });
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(std::count(exported.out.begin(), exported.out.end(), '\n'), 3); // heading and two rows
}

// Push carries the demo mark: the server refuses real rows beside the
// invented ones exactly as the folder does, until delete-all empties it.
TEST_F(AdminServerTest, PushCarriesTheDemoMarkAndTheServerRefusesMixingAsAFolderDoes)
{
    fillFolder(3, {});
    const QString data = QString::fromStdString(folder.dir());
    ASSERT_EQ(admin({ "--data", data, "mark-demo" }).status, 0);
    const QString dbf = QString::fromStdString(config.file("PREISE.DBF"));
    test::WriteDbf(dbf.toStdString(), test::KeyBlankDbf({ { { "BOE", "ECHT1" } } }));
    const AdminRun inFolder = admin({ "--data", data, "import-keyblanks", dbf });
    EXPECT_EQ(inFolder.status, 2);
    EXPECT_NE(inFolder.err.find("holds the demo catalogue"), std::string::npos) << inFolder.err;

    const AdminRun push = admin({ "--server", uri(), "push", "--from", data });
    ASSERT_EQ(push.status, 0) << push.err;
    for (const char* store : { "QUINTAR.MDB", "MOBILARO.MDB" }) {
        auto db = store::OpenServerDatabase(address(), store);
        EXPECT_TRUE(HasDemoMarker(*db)) << store;
    }
    const AdminRun onServer = admin({ "--server", uri(), "import-keyblanks", dbf });
    EXPECT_EQ(onServer.status, inFolder.status);
    EXPECT_EQ(onServer.err, inFolder.err);
    EXPECT_EQ(serverRows("QUINTAR.MDB", "QUINTAR"), 3);

    // Emptied, the store is no demo any more and takes the list.
    ASSERT_EQ(admin({ "--server", uri(), "delete-keyblanks", "--yes" }).status, 0);
    const AdminRun imported = admin({ "--server", uri(), "import-keyblanks", dbf });
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(serverRows("QUINTAR.MDB", "QUINTAR"), 1);
    auto db = store::OpenServerDatabase(address(), "QUINTAR.MDB");
    EXPECT_FALSE(HasDemoMarker(*db));
}

// push --replace keeps what was granted on the tables it makes anew, and
// leaves the number index built: a role that may only read still reads, and
// its first find needs no rebuild (which it could not write). What such a
// role may not change is refused as read-only.
TEST_F(AdminServerTest, PushReplaceKeepsTheGrantsAndLeavesTheNumberIndexBuilt)
{
    fillFolder(3,
        { { "\x03"
            "BOE1",
            "eins" } });
    const QString data = QString::fromStdString(folder.dir());
    ASSERT_EQ(admin({ "--server", uri(), "push", "--from", data }).status, 0);
    const std::string leser = "leser_" + server.name();
    server.execute("CREATE ROLE " + leser
        + " LOGIN;"
          "GRANT USAGE ON SCHEMA quintar, mobilaro, picture, notiz TO "
        + leser
        + ";"
          "GRANT SELECT ON ALL TABLES IN SCHEMA quintar, mobilaro, picture, notiz TO "
        + leser);
    const QString readerUri = QString::fromStdString(TestServer().uri(server.name(), leser));
    const AdminRun before = admin({ "--server", readerUri, "export", "keyblanks" });
    ASSERT_EQ(before.status, 0) << before.err;

    const AdminRun replace = admin({ "--server", uri(), "push", "--from", data, "--replace" });
    ASSERT_EQ(replace.status, 0) << replace.err;
    {
        auto db = store::OpenServerDatabase(address(), "QUINTAR.MDB");
        EXPECT_TRUE(finder::NumberIndexCurrent(*db));
    }
    const AdminRun after = admin({ "--server", readerUri, "export", "keyblanks" });
    ASSERT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(after.out, before.out);
    const AdminRun found = admin({ "--server", readerUri, "find", "BOE1" });
    ASSERT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.out, admin({ "--data", data, "find", "BOE1" }).out);
    const AdminRun vehicles = admin({ "--server", readerUri, "export", "vehicles" });
    EXPECT_EQ(vehicles.status, 0) << vehicles.err;

    auto notes = store::OpenServerDatabase(store::ServerAddress(readerUri.toStdString()), "NOTIZ.MDB");
    auto n = notes->OpenTable("NOTIZ");
    try {
        n->AddNew();
        n->SetValue("BEZEICHNUNG",
            "\x03"
            "CEA2");
        n->SetValue("NOTIZ", "nicht erlaubt");
        n->Update();
        ADD_FAILURE() << "a role that may only read stored a note";
    } catch (const store::StoreError& e) {
        EXPECT_EQ(e.Kind(), store::StoreErrorKind::ReadOnly) << e.what();
    }
}

TEST_F(AdminServerTest, AKilledPushLeavesTheServerAsItWas)
{
    fillFolder(60000, {});
    QProcess push;
    push.setProcessEnvironment(environment());
    push.start(QUINTAR_ADMIN_PROGRAM, { "--server", uri(), "push", "--from", QString::fromStdString(folder.dir()) });
    ASSERT_TRUE(push.waitForStarted());

    // Killed while its COPY runs on the server.
    bool copying = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!copying && std::chrono::steady_clock::now() < deadline && push.state() == QProcess::Running) {
        PGconn* watch = PQconnectdb(TestServer().uri(server.name()).c_str());
        PGresult* r = PQexec(watch,
            "SELECT 1 FROM pg_stat_activity WHERE application_name = 'quintar' "
            "AND query LIKE 'COPY %' AND state = 'active'");
        copying = PQntuples(r) > 0;
        PQclear(r);
        PQfinish(watch);
        if (!copying)
            QThread::msleep(2);
    }
    ASSERT_TRUE(copying) << "the push ended before its COPY was seen";
    push.kill();
    push.waitForFinished();

    EXPECT_FALSE(store::ServerDatabaseExists(address(), "QUINTAR.MDB"));
    EXPECT_FALSE(store::ServerDatabaseExists(address(), "NOTIZ.MDB"));
}

// The server stopped (pg_ctl stop) in the middle of an import: the output
// says how many rows the import committed, as many as the server keeps, and
// the one line of the message names the file and the row; nothing of libpq's own.
TEST_F(AdminServerTest, AnImportTheServerStopsSaysWhatItCommittedTheFileAndTheRow)
{
    test::PostgresServer own = test::PostgresServer::Start();
    struct StopAtEnd {
        test::PostgresServer& server;
        ~StopAtEnd() { server.Stop(); }
    } stop { own };
    own.execute("postgres", "CREATE DATABASE halted TEMPLATE template0");
    const QString halted = QString::fromStdString(own.uri("halted"));
    ASSERT_EQ(admin({ "--server", halted, "create" }).status, 0);
    constexpr int Rows = 100000;
    std::vector<std::vector<std::pair<std::string, std::string>>> rows;
    for (int i = 0; i < Rows; ++i)
        rows.push_back({ { "BOE", "B" + std::to_string(i) }, { "ERR", "E" + std::to_string(i) } });
    const std::string dbf = folder.file("PREISE.DBF");
    test::WriteDbf(dbf, test::KeyBlankDbf(rows));
    const auto committedRows = [&] {
        PGconn* watch = PQconnectdb(own.uri("halted").c_str());
        PGresult* r = PQexec(watch, "SELECT count(*) FROM quintar.t_quintar");
        const std::int64_t count = PQntuples(r) == 1 ? std::stoll(PQgetvalue(r, 0, 0)) : -1;
        PQclear(r);
        PQfinish(watch);
        return count;
    };

    QProcess import;
    import.setProcessEnvironment(environment());
    import.start(QUINTAR_ADMIN_PROGRAM, { "--server", halted, "import-keyblanks", QString::fromStdString(dbf) });
    ASSERT_TRUE(import.waitForStarted());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (committedRows() < 2000 && std::chrono::steady_clock::now() < deadline && import.state() == QProcess::Running)
        QThread::msleep(5);
    ASSERT_EQ(import.state(), QProcess::Running) << "the import ended before the server was stopped";
    own.Halt();
    ASSERT_TRUE(import.waitForFinished(60000));
    const std::string out = import.readAllStandardOutput().toStdString();
    const std::string err = import.readAllStandardError().toStdString();
    own.Resume();

    const std::int64_t committed = committedRows();
    EXPECT_GE(committed, 2000);
    EXPECT_LT(committed, Rows);
    EXPECT_EQ(import.exitCode(), 2) << err;
    EXPECT_EQ(out, "stored " + std::to_string(committed) + " rows in QUINTAR.MDB\n");
    const std::string named = "quintar-admin: Import aus PREISE.DBF, Zeile ";
    ASSERT_EQ(err.rfind(named, 0), 0u) << err;
    EXPECT_GT(std::stoll(err.substr(named.size())), committed) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.find("FATAL"), std::string::npos) << err;
}

TEST_F(AdminServerTest, DeleteAllEmptiesTheTableButRefusesWhileAnotherCounterImports)
{
    fillFolder(3, {});
    ASSERT_EQ(admin({ "--server", uri(), "push", "--from", QString::fromStdString(folder.dir()) }).status, 0);
    {
        // Another counter imports into the key blanks meanwhile.
        auto importer = store::OpenServerDatabase(address(), "QUINTAR.MDB");
        const store::ServerImportLock importing(*importer);
        const AdminRun refused = admin({ "--server", uri(), "delete-keyblanks", "--yes" });
        EXPECT_EQ(refused.status, 2);
        EXPECT_NE(refused.err.find("importiert gerade"), std::string::npos) << refused.err;
        EXPECT_EQ(serverRows("QUINTAR.MDB", "QUINTAR"), 3);
        EXPECT_EQ(
            admin({ "--server", uri(), "push", "--from", QString::fromStdString(folder.dir()), "--replace" }).status,
            2);
    }
    const AdminRun deleted = admin({ "--server", uri(), "delete-keyblanks", "--yes" });
    ASSERT_EQ(deleted.status, 0) << deleted.err;
    EXPECT_EQ(serverRows("QUINTAR.MDB", "QUINTAR"), 0);
    EXPECT_EQ(serverRows("MOBILARO.MDB", "MOBILARO"), 2);
}

TEST_F(AdminServerTest, RefusedUrisNeverRepeatAPassword)
{
    const std::string socket = TestServer().socketDirectory();
    const struct {
        std::string uri;
        const char* says;
    } cases[] = {
        { "mysql://kasse/quintar", "keine PostgreSQL-Adresse" },
        { "postgresql://kasse/quintar?geheim7=1", "ung" },
        { "postgresql://kunde:geheim7@kasse/quintar", "Passwort" },
        { "postgresql:///quintar?password=geheim7", "Passwort" },
    };
    for (const auto& c : cases) {
        const AdminRun run = admin({ "--server", QString::fromStdString(c.uri), "export", "keyblanks" });
        EXPECT_EQ(run.status, 2) << c.uri;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("geheim7"), std::string::npos) << run.err;
    }
    // A wrong password from the password file: refused by the server, said
    // with host and database.
    TempDir home;
    const std::string passFile = home.file("pgpass");
    std::ofstream(passFile) << "*:*:*:" << test::PostgresServer::PasswordUser << ":geheim7\n";
    std::filesystem::permissions(passFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::replace);
    QProcess process;
    QProcessEnvironment env = environment();
    env.insert("PGPASSFILE", QString::fromStdString(passFile));
    process.setProcessEnvironment(env);
    process.start(QUINTAR_ADMIN_PROGRAM,
        { "--server", QString::fromStdString(TestServer().uri(server.name(), test::PostgresServer::PasswordUser)),
            "export", "keyblanks" });
    ASSERT_TRUE(process.waitForFinished(30000));
    const std::string err = process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_NE(err.find("password authentication failed"), std::string::npos) << err;
    EXPECT_NE(err.find(server.name()), std::string::npos) << err;
    EXPECT_EQ(err.find("geheim7"), std::string::npos) << err;
}

// Each store's schema version: a server made before versions were kept (no
// version table) or by a newer program is refused with what to update, not
// with a missing table; create brings an old one up to date, push refuses
// a newer one.
TEST_F(AdminServerTest, AStoreOfAnotherSchemaVersionSaysWhatToUpdate)
{
    ASSERT_EQ(admin({ "--server", uri(), "create" }).status, 0);
    fillFolder(2,
        { { "\x03"
            "BOE1",
            "Notiz" } });
    for (const char* schema : { "quintar", "mobilaro", "picture" })
        server.execute(std::string("DROP TABLE ") + schema + ".quintar_version");

    const AdminRun old = admin({ "--server", uri(), "export", "keyblanks" });
    EXPECT_EQ(old.status, 2);
    EXPECT_NE(old.err.find("QUINTAR.MDB auf"), std::string::npos) << old.err;
    EXPECT_NE(old.err.find("Datenbankschema 1, dieses Programm braucht Schema 3"), std::string::npos) << old.err;
    EXPECT_NE(old.err.find("quintar-admin create"), std::string::npos) << old.err;

    const AdminRun upgrade = admin({ "--server", uri(), "create" });
    ASSERT_EQ(upgrade.status, 0) << upgrade.err;
    EXPECT_NE(upgrade.err.find("brought QUINTAR.MDB on"), std::string::npos) << upgrade.err;
    EXPECT_EQ(admin({ "--server", uri(), "export", "keyblanks" }).status, 0);

    server.execute("UPDATE mobilaro.quintar_version SET version = 4");
    const QStringList newer[] = { { "--server", uri(), "export", "vehicles" }, { "--server", uri(), "create" },
        { "--server", uri(), "push", "--from", QString::fromStdString(folder.dir()), "--replace" } };
    for (const QStringList& arguments : newer) {
        const AdminRun refused = admin(arguments);
        EXPECT_EQ(refused.status, 2) << arguments.join(' ').toStdString();
        EXPECT_NE(refused.err.find("MOBILARO.MDB auf"), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("Datenbankschema 4, dieses Programm kennt nur Schema 3: bitte Quintar II"),
            std::string::npos)
            << refused.err;
    }
    EXPECT_EQ(serverRows("QUINTAR.MDB", "QUINTAR"), 0); // the push changed nothing
}

// An import on the server sends its rows in batches: a few INSERT statements
// a batch, each counted and notified once, not one for every row and every
// number-index entry. Rows, count, order and number index are those of the
// same import into a folder.
TEST_F(AdminServerTest, AnImportOnTheServerInsertsItsRowsInBatches)
{
    constexpr int Rows = 3000;
    std::vector<std::vector<std::pair<std::string, std::string>>> rows;
    for (int i = 0; i < Rows; ++i)
        rows.push_back({ { "ORG", "O" + std::to_string(i) }, { "BOE", "B" + std::to_string(i % 700) },
            { "ERR", "E" + std::to_string(i) }, { "TAY", i % 3 ? "" : "T" + std::to_string(i) } });
    const QString dbf = QString::fromStdString(folder.file("PREISE.DBF"));
    test::WriteDbf(dbf.toStdString(), test::KeyBlankDbf(rows));
    ASSERT_EQ(admin({ "--server", uri(), "create" }).status, 0);
    server.execute("CREATE TABLE public.inserts(n bigint); INSERT INTO public.inserts VALUES (0);"
                   "CREATE FUNCTION public.count_insert() RETURNS trigger LANGUAGE plpgsql AS"
                   " $$BEGIN UPDATE public.inserts SET n = n + 1; RETURN NULL; END$$;"
                   "CREATE TRIGGER counted AFTER INSERT ON quintar.t_quintar"
                   " FOR EACH STATEMENT EXECUTE FUNCTION public.count_insert();"
                   "CREATE TRIGGER counted AFTER INSERT ON quintar.t_nummern"
                   " FOR EACH STATEMENT EXECUTE FUNCTION public.count_insert()");

    const AdminRun imported = admin({ "--server", uri(), "import-keyblanks", dbf });
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "stored 3000 rows in QUINTAR.MDB\n");
    PGconn* watch = PQconnectdb(server.uri().c_str());
    PGresult* inserts = PQexec(watch, "SELECT n FROM public.inserts");
    ASSERT_EQ(PQntuples(inserts), 1) << PQerrorMessage(watch);
    EXPECT_LT(std::stoi(PQgetvalue(inserts, 0, 0)), Rows / 10);
    PQclear(inserts);
    PQfinish(watch);

    const QString data = QString::fromStdString(folder.dir());
    ASSERT_EQ(admin({ "--data", data, "create" }).status, 0);
    ASSERT_EQ(admin({ "--data", data, "import-keyblanks", dbf }).status, 0);
    const AdminRun onServer = admin({ "--server", uri(), "export", "keyblanks" });
    const AdminRun inFolder = admin({ "--data", data, "export", "keyblanks" });
    ASSERT_EQ(onServer.status, 0) << onServer.err;
    EXPECT_EQ(onServer.out, inFolder.out);
    EXPECT_EQ(serverRows("QUINTAR.MDB", "QUINTAR"), Rows);
    {
        auto db = store::OpenServerDatabase(address(), "QUINTAR.MDB");
        EXPECT_TRUE(finder::NumberIndexCurrent(*db));
    }
    const AdminRun found = admin({ "--server", uri(), "find", "B69", "--limit", "100" });
    EXPECT_EQ(found.out, admin({ "--data", data, "find", "B69", "--limit", "100" }).out);
    EXPECT_EQ(std::count(found.out.begin(), found.out.end(), '\n'), 1 + 5 + 10 * 4); // B69 five times, B690..B699 four
}

// check on the server: stores, rows, number index, schema version, what
// the role may do (the maintenance role, a counter's role as the README
// grants it, a role that may only read) and the other counters connected.
TEST_F(AdminServerTest, CheckSaysWhatIsWellOnTheServer)
{
    const AdminRun empty = admin({ "--server", uri(), "check" });
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.out.find("QUINTAR.MDB   missing"), std::string::npos) << empty.out;

    fillFolder(3,
        { { "\x03"
            "BOE1",
            "eins" } });
    ASSERT_EQ(admin({ "--server", uri(), "push", "--from", QString::fromStdString(folder.dir()) }).status, 0);
    ASSERT_EQ(admin({ "--server", uri(), "find", "BOE1" }).status, 0); // builds the number index
    auto counter = store::OpenServerDatabase(address(), "MOBILARO.MDB"); // another counter's connection
    // The connections of the commands before have ended on the server too.
    for (int tries = 0; tries < 500 && otherConnections() != 1; ++tries)
        QThread::msleep(10);

    const AdminRun well = admin({ "--server", uri(), "check" });
    EXPECT_EQ(well.status, 0) << well.out << well.err;
    for (const char* says : { ": reachable, PostgreSQL ", "schema        version 3, as this program's",
             "QUINTAR.MDB   3 key blanks, number index built", "MOBILARO.MDB  2 vehicles", "PICTURE.MDB   1 pictures",
             "NOTIZ.MDB     1 notes", "role          read yes, write notes yes, keep stock yes, import yes",
             "sessions      1 other connection", "local quintar: 1 connection since ", "all well" })
        EXPECT_NE(well.out.find(says), std::string::npos) << says << "\n" << well.out;

    // A counter's role (the README's grants) and one that may only read.
    const std::string theke = "theke_" + server.name(), leser = "leser_" + server.name();
    server.execute("CREATE ROLE " + theke + " LOGIN; CREATE ROLE " + leser
        + " LOGIN;"
          "GRANT USAGE ON SCHEMA quintar, mobilaro, picture, notiz, lager TO "
        + theke + ", " + leser
        + ";"
          "GRANT SELECT ON ALL TABLES IN SCHEMA quintar, mobilaro, picture, notiz, lager TO "
        + theke + ", " + leser
        + ";"
          "GRANT INSERT, UPDATE, DELETE ON notiz.t_notiz, lager.t_lager, lager.t_bewegung TO "
        + theke
        + ";"
          "GRANT UPDATE ON notiz.quintar_tables, lager.quintar_tables TO "
        + theke);
    const AdminRun counterRole
        = admin({ "--server", QString::fromStdString(TestServer().uri(server.name(), theke)), "check" });
    EXPECT_EQ(counterRole.status, 0) << counterRole.out << counterRole.err;
    EXPECT_NE(counterRole.out.find("read yes, write notes yes, keep stock yes, import no (a counter's role"),
        std::string::npos)
        << counterRole.out;
    const AdminRun reader
        = admin({ "--server", QString::fromStdString(TestServer().uri(server.name(), leser)), "check" });
    EXPECT_EQ(reader.status, 1);
    EXPECT_NE(reader.out.find("read yes, write notes no, keep stock no, import no: a counter needs"), std::string::npos)
        << reader.out;

    server.execute("DROP TABLE picture.quintar_version");
    const AdminRun old = admin({ "--server", uri(), "check" });
    EXPECT_EQ(old.status, 1);
    EXPECT_NE(old.out.find("PICTURE.MDB   PICTURE.MDB auf"), std::string::npos) << old.out;
    EXPECT_NE(old.out.find("quintar-admin create"), std::string::npos) << old.out;
    EXPECT_NE(old.out.find("1 problem"), std::string::npos) << old.out;
}

// check on a folder: a stale number index is a problem until a search
// builds it; another program holding the stores is named.
TEST_F(AdminServerTest, CheckSaysWhatIsWellInAFolder)
{
    fillFolder(3, {});
    const QString data = QString::fromStdString(folder.dir());
    const AdminRun stale = admin({ "--data", data, "check" });
    EXPECT_EQ(stale.status, 1) << stale.out << stale.err;
    EXPECT_NE(stale.out.find("QUINTAR.MDB   3 key blanks, number index not built"), std::string::npos) << stale.out;
    EXPECT_NE(stale.out.find("NOTIZ.MDB     missing: quintar makes it"), std::string::npos) << stale.out;

    ASSERT_EQ(admin({ "--data", data, "find", "BOE1" }).status, 0);
    auto held = store::Database::OpenDatabase(folder.file("QUINTAR.MDB"));
    const AdminRun well = admin({ "--data", data, "check" });
    EXPECT_EQ(well.status, 0) << well.out << well.err;
    for (const char* says : { "QUINTAR.MDB   3 key blanks, number index built",
             "access        read yes, write notes yes, keep stock yes, import yes", "programs      1 other programs",
             "all well" })
        EXPECT_NE(well.out.find(says), std::string::npos) << says << "\n" << well.out;
    EXPECT_NE(well.out.find(" " + std::to_string(::getpid()) + "\n"), std::string::npos) << well.out;

    const AdminRun missing = admin({ "--data", QString::fromStdString(folder.file("nirgends")), "check" });
    EXPECT_EQ(missing.status, 1);
    EXPECT_FALSE(std::filesystem::exists(folder.file("nirgends")));
}

// pull copies the server's catalogue and notes into a new folder of SQLite
// stores with the demo mark and a built number index, and a folder into
// another; a folder that holds anything is refused.
TEST_F(AdminServerTest, PullCopiesTheCatalogueAndNotesIntoANewFolder)
{
    fillFolder(5,
        { { "\x03"
            "BOE1",
              "eins" },
            { "\x03"
              "CEA2",
                "zwei, \"mit\"\nZeile \xC3\xA4" } });
    ASSERT_EQ(admin({ "--server", uri(), "push", "--from", QString::fromStdString(folder.dir()) }).status, 0);
    ASSERT_EQ(admin({ "--server", uri(), "mark-demo" }).status, 0);
    TempDir target;
    const QString pulled = QString::fromStdString(target.file("abzug"));
    const AdminRun pull = admin({ "--server", uri(), "pull", "--to", pulled });
    ASSERT_EQ(pull.status, 0) << pull.err;
    EXPECT_EQ(pull.out,
        "pulled 5 key blanks, 2 vehicles, 1 pictures, 2 notes, 0 stock entries (demo catalogue) into "
            + pulled.toStdString() + "/\n");
    const QString copy = QString::fromStdString(target.file("kopie"));
    ASSERT_EQ(admin({ "--data", pulled, "pull", "--to", copy }).status, 0);

    for (const QString& data : { pulled, copy }) {
        for (const char* table : { "keyblanks", "vehicles" })
            EXPECT_EQ(
                admin({ "--data", data, "export", table }).out, admin({ "--server", uri(), "export", table }).out);
        EXPECT_EQ(admin({ "--data", data, "notes", "export", "-" }).out,
            admin({ "--server", uri(), "notes", "export", "-" }).out);
        const std::string dir = data.toStdString() + "/";
        auto keyBlanks = store::Database::OpenDatabase(dir + "QUINTAR.MDB");
        EXPECT_TRUE(finder::NumberIndexCurrent(*keyBlanks));
        EXPECT_TRUE(HasDemoMarker(*keyBlanks));
        auto vehicles = store::Database::OpenDatabase(dir + "MOBILARO.MDB");
        EXPECT_TRUE(HasDemoMarker(*vehicles));
        auto pictures = store::Database::OpenDatabase(dir + "PICTURE.MDB");
        auto p = pictures->OpenTable("PICTURE");
        p->MoveFirst();
        ASSERT_FALSE(p->EOF());
        EXPECT_EQ(p->Text("PICTURE").size(), 256u);
    }
    const AdminRun again = admin({ "--server", uri(), "pull", "--to", pulled });
    EXPECT_EQ(again.status, 2);
    EXPECT_NE(again.err.find("is not an empty folder"), std::string::npos) << again.err;
}

// notes export and import, on the server and in a folder: CSV in UTF-8
// round trips; an import adds what is missing, lists what differs and keeps
// it unless --overwrite; a bad line refuses the whole file.
TEST_F(AdminServerTest, NotesExportAndImportAsCsv)
{
    const std::string first = "supplier_code,number,note\n"
                              "BOE,A 1,Notiz mit \xC3\xA4\xC3\xB6\n"
                              "CEA,77,\"zwei, \"\"mit\"\" Komma\n"
                              "und Zeile\"\n";
    const std::string second = "supplier_code,number,note\r\n"
                               "Cea,77,anders\r\n"
                               "BOE,A 1,Notiz mit \xC3\xA4\xC3\xB6\r\n"
                               "ILC,5,neu\r\n";
    const std::string bad = "supplier_code,number,note\nILC,6,gut\nXYZ,7,schlecht\n";
    const std::string files[] = { folder.file("first.csv"), folder.file("second.csv"), folder.file("bad.csv") };
    std::ofstream(files[0], std::ios::binary) << first;
    std::ofstream(files[1], std::ios::binary) << second;
    std::ofstream(files[2], std::ios::binary) << bad;
    TempDir data;
    ASSERT_EQ(admin({ "--server", uri(), "create" }).status, 0);
    ASSERT_EQ(admin({ "--data", QString::fromStdString(data.dir()), "create" }).status, 0);

    for (const QStringList& where :
        { QStringList { "--server", uri() }, QStringList { "--data", QString::fromStdString(data.dir()) } }) {
        auto notes = [&](const QStringList& arguments) { return admin(where + QStringList { "notes" } + arguments); };
        const AdminRun added = notes({ "import", QString::fromStdString(files[0]) });
        ASSERT_EQ(added.status, 0) << added.err;
        EXPECT_EQ(added.out, "added 2, 0 already the same\n");
        EXPECT_EQ(notes({ "export", "-" }).out, first);

        const AdminRun kept = notes({ "import", QString::fromStdString(files[1]) });
        EXPECT_EQ(kept.status, 0) << kept.err;
        EXPECT_EQ(kept.out,
            "added 1, 1 already the same\n1 note differs and kept the stored text"
            " (--overwrite replaces it):\n  CEA 77\n");
        const AdminRun refused = notes({ "import", QString::fromStdString(files[2]) });
        EXPECT_EQ(refused.status, 2);
        EXPECT_NE(refused.err.find("line 3: no supplier \"XYZ\"; nothing was imported"), std::string::npos)
            << refused.err;
        EXPECT_EQ(notes({ "export", "-" }).out, first + "ILC,5,neu\n");

        const AdminRun replaced = notes({ "import", QString::fromStdString(files[1]), "--overwrite" });
        EXPECT_EQ(replaced.out, "added 0, 2 already the same, replaced 1\n");
        EXPECT_EQ(notes({ "export", "-" }).out,
            "supplier_code,number,note\nBOE,A 1,Notiz mit \xC3\xA4\xC3\xB6\nCEA,77,anders\nILC,5,neu\n");
    }
}

// libpq is loaded only for a server: without it the server mode fails with
// one line naming the library, and the data folder's stores still work.
TEST_F(AdminServerTest, WithoutLibpqTheServerModeFailsWithOneLineAndFilesStillWork)
{
    const QString missing = QString::fromStdString(folder.file("libpq-missing.so.5"));
    QProcessEnvironment withoutLibpq = environment();
    withoutLibpq.insert("QUINTAR_LIBPQ", missing);
    auto run = [&](const QStringList& arguments) { return admin(arguments, withoutLibpq); };
    const AdminRun files = run({ "--data", QString::fromStdString(folder.dir()), "create" });
    EXPECT_EQ(files.status, 0) << files.err;

    std::filesystem::create_directories(config.path() / "quintar");
    std::ofstream(config.path() / "quintar" / "MOBILARO.INI") << "[DATENBANK]\nSERVER=" << server.uri() << "\n";
    for (const QStringList& arguments : { QStringList { "--server", uri(), "export", "keyblanks" },
             QStringList { "--data", QString::fromStdString(folder.dir()), "find", "HU66" } }) {
        const AdminRun refused = run(arguments);
        EXPECT_EQ(refused.status, 2) << arguments.join(' ').toStdString();
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
        EXPECT_NE(refused.err.find("Bibliothek " + missing.toStdString() + " (Paket libpq5)"), std::string::npos)
            << refused.err;
    }
}

} // namespace

// A spreadsheet update on the server counts, fills, keeps its conflict and
// adds as it does in a folder, and leaves the same catalogue and number index.
TEST_F(AdminServerTest, ASpreadsheetUpdateOnTheServerDoesWhatItDoesInAFolder)
{
    const auto fixture = [](const char* name) {
        return QString::fromStdString(std::string(QUINTAR_TEST_FIXTURES) + "sheets/" + name);
    };
    const QStringList onServer { "--server", uri() };
    const QStringList inFolder { "--data", QString::fromStdString(folder.dir()) };
    std::map<std::string, std::string> answers[2];
    int side = 0;
    for (const QStringList& where : { onServer, inFolder }) {
        ASSERT_EQ(admin(where + QStringList { "create" }).status, 0);
        ASSERT_EQ(admin(where + QStringList { "import-keyblanks", fixture("keyblanks.xlsx") }).status, 0);
        const AdminRun updated = admin(
            where + QStringList { "import-keyblanks", fixture("keyblanks-update.xlsx"), "--update", "--key", "ERR" });
        ASSERT_EQ(updated.status, 0) << updated.err;
        answers[side]["update"] = updated.out;
        answers[side]["export"] = admin(where + QStringList { "export", "keyblanks" }).out;
        answers[side]["find"] = admin(where + QStringList { "find", "MM55" }).out;
        ++side;
    }
    EXPECT_NE(answers[0]["update"].find("updated: 2\n"), std::string::npos) << answers[0]["update"];
    EXPECT_NE(answers[0]["update"].find("conflicts: 1 rows"), std::string::npos) << answers[0]["update"];
    EXPECT_NE(answers[0]["find"].find(",55A,"), std::string::npos) << answers[0]["find"];
    EXPECT_EQ(answers[0], answers[1]);
}
