// quintar-admin in the server mode, run as the program: push of a folder's
// catalogue (merged notes, a filled server refused, a killed push leaving the
// server as it was), the commands on the server, and URIs it refuses without
// repeating a password.

#include "store/catalogue_schema.h"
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
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
    }
    QString uri() const { return QString::fromStdString(server.uri()); }
    store::ServerAddress address() const { return store::ServerAddress(server.uri()); }

    // The folder's catalogue: `blanks` key blanks, two vehicles, one picture,
    // and the notes given (key, text).
    void fillFolder(int blanks, const std::vector<std::pair<std::string, std::string>>& notes)
    {
        ASSERT_EQ(admin({"--data", QString::fromStdString(folder.dir()), "create"}).status, 0);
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
        for (const char* make : {"FIAT", "OPEL"}) {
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
    fillFolder(3, {{"\x03" "BOE1", "nur im Ordner"}, {"\x03" "CEA2", "Ordner-Text"}});
    // The server has notes of its own, one with a key the folder has too.
    {
        auto notes = store::CreateServerDatabase(address(), "NOTIZ.MDB");
        CreateNotesTable(*notes);
        auto n = notes->OpenTable("NOTIZ");
        for (const auto& [key, text] : {std::pair<std::string, std::string>{"\x03" "CEA2", "Server-Text"},
                                        {"\x03" "ILC3", "nur am Server"}}) {
            n->AddNew();
            n->SetValue("BEZEICHNUNG", key);
            n->SetValue("NOTIZ", text);
            n->Update();
        }
    }

    const AdminRun push = admin({"--server", uri(), "push", "--from", QString::fromStdString(folder.dir())});
    ASSERT_EQ(push.status, 0) << push.err;
    EXPECT_NE(push.out.find("3 key blanks, 2 vehicles, 1 pictures and 1 notes"), std::string::npos) << push.out;
    EXPECT_NE(push.out.find("CEA2"), std::string::npos) << push.out; // listed: the server's note stays
    EXPECT_EQ(serverRows("QUINTAR.MDB", "QUINTAR"), 3);
    EXPECT_EQ(serverRows("MOBILARO.MDB", "MOBILARO"), 2);
    const std::map<std::string, std::string> expected{{"\x03" "BOE1", "nur im Ordner"},
                                                      {"\x03" "CEA2", "Server-Text"},
                                                      {"\x03" "ILC3", "nur am Server"}};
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
    const AdminRun noFolder = admin({"--server", uri(), "push", "--from"});
    EXPECT_EQ(noFolder.status, 2);
    EXPECT_EQ(noFolder.err, "quintar-admin: push needs --from DIR\n");

    // Once the server holds a catalogue, only --replace overwrites it.
    const AdminRun again = admin({"--server", uri(), "push", "--from", QString::fromStdString(folder.dir())});
    EXPECT_EQ(again.status, 2);
    EXPECT_NE(again.err.find("--replace"), std::string::npos) << again.err;
    EXPECT_EQ(serverRows("QUINTAR.MDB", "QUINTAR"), 3);

    {
        auto quintar = store::Database::OpenDatabase(folder.file("QUINTAR.MDB"));
        auto t = quintar->OpenTable("QUINTAR");
        t->MoveFirst();
        t->Delete();
    }
    const AdminRun replace =
        admin({"--server", uri(), "push", "--from", QString::fromStdString(folder.dir()), "--replace"});
    ASSERT_EQ(replace.status, 0) << replace.err;
    EXPECT_EQ(serverRows("QUINTAR.MDB", "QUINTAR"), 2);
    EXPECT_EQ(serverNotes(), expected);

    // The other commands follow --server: export reads the server's rows.
    const AdminRun exported = admin({"--server", uri(), "export", "keyblanks"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(std::count(exported.out.begin(), exported.out.end(), '\n'), 3); // heading and two rows
}

TEST_F(AdminServerTest, AKilledPushLeavesTheServerAsItWas)
{
    fillFolder(60000, {});
    QProcess push;
    push.setProcessEnvironment(environment());
    push.start(QUINTAR_ADMIN_PROGRAM, {"--server", uri(), "push", "--from", QString::fromStdString(folder.dir())});
    ASSERT_TRUE(push.waitForStarted());

    // Killed while its COPY runs on the server.
    bool copying = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!copying && std::chrono::steady_clock::now() < deadline && push.state() == QProcess::Running) {
        PGconn* watch = PQconnectdb(TestServer().uri(server.name()).c_str());
        PGresult* r = PQexec(watch, "SELECT 1 FROM pg_stat_activity WHERE application_name = 'quintar' "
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

TEST_F(AdminServerTest, DeleteAllEmptiesTheTableButRefusesWhileAnotherCounterImports)
{
    fillFolder(3, {});
    ASSERT_EQ(admin({"--server", uri(), "push", "--from", QString::fromStdString(folder.dir())}).status, 0);
    {
        // Another counter imports into the key blanks meanwhile.
        auto importer = store::OpenServerDatabase(address(), "QUINTAR.MDB");
        const store::ServerImportLock importing(*importer);
        const AdminRun refused = admin({"--server", uri(), "delete-keyblanks", "--yes"});
        EXPECT_EQ(refused.status, 2);
        EXPECT_NE(refused.err.find("importiert gerade"), std::string::npos) << refused.err;
        EXPECT_EQ(serverRows("QUINTAR.MDB", "QUINTAR"), 3);
        EXPECT_EQ(admin({"--server", uri(), "push", "--from", QString::fromStdString(folder.dir()), "--replace"}).status, 2);
    }
    const AdminRun deleted = admin({"--server", uri(), "delete-keyblanks", "--yes"});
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
        {"mysql://kasse/quintar", "keine PostgreSQL-Adresse"},
        {"postgresql://kasse/quintar?geheim7=1", "ung"},
        {"postgresql://kunde:geheim7@kasse/quintar", "Passwort"},
        {"postgresql:///quintar?password=geheim7", "Passwort"},
    };
    for (const auto& c : cases) {
        const AdminRun run = admin({"--server", QString::fromStdString(c.uri), "export", "keyblanks"});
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
                  {"--server", QString::fromStdString(TestServer().uri(server.name(), test::PostgresServer::PasswordUser)),
                   "export", "keyblanks"});
    ASSERT_TRUE(process.waitForFinished(30000));
    const std::string err = process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_NE(err.find("password authentication failed"), std::string::npos) << err;
    EXPECT_NE(err.find(server.name()), std::string::npos) << err;
    EXPECT_EQ(err.find("geheim7"), std::string::npos) << err;
}


// libpq is loaded only for a server: without it the server mode fails with
// one line naming the library, and the data folder's stores still work.
TEST_F(AdminServerTest, WithoutLibpqTheServerModeFailsWithOneLineAndFilesStillWork)
{
    const QString missing = QString::fromStdString(folder.file("libpq-missing.so.5"));
    QProcessEnvironment withoutLibpq = environment();
    withoutLibpq.insert("QUINTAR_LIBPQ", missing);
    auto run = [&](const QStringList& arguments) { return admin(arguments, withoutLibpq); };
    const AdminRun files = run({"--data", QString::fromStdString(folder.dir()), "create"});
    EXPECT_EQ(files.status, 0) << files.err;

    std::filesystem::create_directories(config.path() / "quintar");
    std::ofstream(config.path() / "quintar" / "MOBILARO.INI") << "[DATENBANK]\nSERVER=" << server.uri() << "\n";
    for (const QStringList& arguments : {QStringList{"--server", uri(), "export", "keyblanks"},
                                         QStringList{"--data", QString::fromStdString(folder.dir()), "find", "HU66"}}) {
        const AdminRun refused = run(arguments);
        EXPECT_EQ(refused.status, 2) << arguments.join(' ').toStdString();
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
        EXPECT_NE(refused.err.find("Bibliothek " + missing.toStdString() + " (Paket libpq5)"), std::string::npos)
            << refused.err;
    }
}

} // namespace
