#pragma once

// One connection to the PostgreSQL server of the server mode, and what every
// connection of the program to one server shares.
//
// No call waits on the server without limit: each is sent and its answer
// awaited against a deadline (5 s; 30 s while an import runs on it). A
// server that does not answer in time is told to cancel, the connection is
// dropped, and the call throws ServerLost, so the window says so once and
// goes on.
//
// The program's connections to one server fail and come back together: once
// one of them finds the server gone (or it does not answer), every idle
// connection to it is dropped, and the next use of any of them makes them
// all again at once, waiting 5 s at most for all of them together. A
// connection that the server closed meanwhile (a restart) is found before
// anything is sent on it, so an action after the server is back goes through
// without a message.
//
// Every connection sets limits of its own on the server: a lock is waited
// for 3 s at most, a transaction left idle (a counter stopped or cut off in
// the middle of one) is ended after 30 s, and the server's TCP keepalives
// find a vanished counter within about 30 s, so its locks are freed.

#include "store/postgres_inserts.h"
#include "store/server_address.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

struct pg_conn;
struct pg_result;
struct pgNotify;

namespace quintar::store {

// One result; PQclear'ed with the object.
class PgResult {
public:
    PgResult() = default;
    explicit PgResult(pg_result* result)
        : result_(result)
    {
    }
    ~PgResult();
    PgResult(PgResult&& other) noexcept
        : result_(other.result_)
    {
        other.result_ = nullptr;
    }
    PgResult& operator=(PgResult&& other) noexcept;

    pg_result* Get() const { return result_; }
    pg_result* Release()
    {
        pg_result* r = result_;
        result_ = nullptr;
        return r;
    }

    int Rows() const;
    bool IsNull(int row, int col) const;
    const char* Data(int row, int col) const;
    std::size_t Length(int row, int col) const;
    std::string Bytes(int row, int col) const { return std::string(Data(row, col), Length(row, col)); }
    // A bigint column of a binary result.
    std::int64_t Int64(int row, int col) const;
    // Rows an UPDATE or DELETE touched.
    std::int64_t Affected() const;
    // The command's status text, e.g. "COMMIT" or "ROLLBACK".
    const char* Status() const;

private:
    pg_result* result_ = nullptr;
};

// A parameter: bytes (bytea, or text for text columns) or null.
using PgParams = std::vector<std::optional<std::string>>;

// Imports, delete-all and push of one server take this lock in their
// transaction, so none runs while another changes the catalogue. Answers
// one boolean: whether the lock was free.
inline constexpr const char* ImportLockQuery = "SELECT pg_try_advisory_xact_lock(5149504401)";
// Imports share the lock for as long as they run.
inline constexpr const char* ImportSharedLock = "SELECT pg_advisory_lock_shared(5149504401)";
inline constexpr const char* ImportSharedUnlock = "SELECT pg_advisory_unlock_shared(5149504401)";
// Making a store that start-up finds missing takes this lock in its transaction.
inline constexpr const char* StoreCreationLock = "SELECT pg_advisory_xact_lock(5149504402)";

// How long a call waits for the server's answer: a page, a search, a note.
inline constexpr std::chrono::milliseconds AnswerWait { 5000 };
// The same while an import runs on the connection: a batch of rows.
inline constexpr std::chrono::milliseconds ImportAnswerWait { 30000 };
// The longest the server keeps a transaction that its counter left idle, or
// (while it imports) a connection idle, before it ends it and frees its
// locks: a counter stopped or cut off.
inline constexpr std::chrono::seconds IdleLimit { 30 };

class ServerLink;

// One connection to the server; several stores may share it, so one
// transaction spans them (the push).
class PgSession {
public:
    // Connects (5 s at most); throws StoreError naming the server (never a
    // password) and the cause.
    static std::shared_ptr<PgSession> Connect(const ServerAddress& address);
    ~PgSession();
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;

    const ServerAddress& Address() const { return address_; }
    // The connection for libpq's own calls (null while lost); they wait
    // without limit: calls of this class do not.
    pg_conn* Handle() const { return conn_; }

    // Makes the connection usable before a call: a lost one is made again,
    // together with every other lost connection to the server. Throws
    // ServerLost when that fails, and once when a transaction of this
    // session was lost with its connection (`where` names the store).
    void EnsureConnected(const std::string& where);
    // Whether the connection is up as far as is known without a call.
    bool Connected() const;
    // One more with each connection made: what was prepared, locked or
    // listened to on an older one is gone.
    std::uint64_t Generation() const { return generation_; }
    int BackendPid() const { return backendPid_; }

    // Statements; each throws StoreError with the kind of the server's
    // SQLSTATE, and ServerLost when the connection is lost or the server
    // does not answer in time. `where` names the store in messages.
    PgResult Exec(const std::string& sql, const std::string& where = {});
    // With parameters ('b' bytea, 'i' bigint, 't' text, 'a' bytea array as
    // text; 'A' bytea array and 'L' bigint array in binary form) and a
    // binary result.
    PgResult Run(const std::string& sql, const PgParams& params, const std::string& types, const std::string& where);
    // The same through a statement prepared once per connection.
    PgResult RunPrepared(const std::string& name, const std::string& sql, const PgParams& params,
        const std::string& types, const std::string& where);
    std::string NewStatementName() { return "q" + std::to_string(++statements_); }

    // COPY ... FROM STDIN: begun by `sql`, fed in pieces, ended; each step
    // waits for the server as any call does.
    void CopyBegin(const std::string& sql, const std::string& where);
    void CopyData(const std::string& data, const std::string& where);
    void CopyEnd(const std::string& where);

    // Takes the notifications that have come (backend and payload), without
    // waiting; none when the connection is down (it shows at the next call).
    // `read`: reads what the server has sent first (EnsureConnected has).
    std::vector<std::pair<int, std::string>> TakeNotifications(bool read = true);

    // Rows added until the transaction ends are kept (PendingInserts) and
    // sent before the connection's next statement.
    void BatchInserts();
    bool BatchingInserts() const { return batchInserts_ && transDepth_ > 0; }
    // A row of a batched transaction: kept; its identity.
    std::int64_t QueueInsert(const std::string& table, const PgParams& values, const std::string& where);
    // Sends the rows kept; every statement does so first.
    void FlushInserts(const std::string& where);

    // The person asked to try again: a failed attempt to reach the server
    // does not stand for the rest of the action.
    void RetryNow();

    // Transactions span every store on the session; nested ones are savepoints.
    void BeginTrans(const std::string& where = {});
    void CommitTrans(const std::string& where = {});
    void Rollback(const std::string& where = {});
    int TransactionDepth() const { return transDepth_; }

    // How long each call waits for the answer.
    std::chrono::milliseconds AnswerLimit() const { return answerWait_; }
    void SetAnswerLimit(std::chrono::milliseconds limit) { answerWait_ = limit; }

    // The server's version (150004 for 15.4); 0 while not connected.
    int ServerVersion() const;

private:
    friend class ServerLink;
    explicit PgSession(const ServerAddress& address);
    // Session settings and LISTEN on a connection just made.
    void Prepare();
    // Lets go of the connection; a transaction with it is lost, and with
    // `tell` the next call says so.
    void Drop(bool tell);
    // Before a statement: connected, and no transaction lost unseen.
    void Ready(const std::string& where);
    // Reads what the server sent: whether the connection is still up.
    bool Alive();
    static void KeepNotice(void* session, const char* message);
    // Sends nothing: awaits the answer to what was sent, under the deadline.
    PgResult Await(const std::string& where);
    void Flush(std::chrono::steady_clock::time_point deadline, const std::string& where);
    // The server did not answer in time: cancel, drop every connection to it, throw.
    [[noreturn]] void TimedOut(const std::string& where);
    // A failed statement: ServerLost when the connection is gone.
    [[noreturn]] void Fail(PgResult result, const std::string& where);
    std::string LossCause(pg_result* result) const;
    std::string Where(const std::string& where) const;

    ServerAddress address_;
    std::shared_ptr<ServerLink> link_;
    pg_conn* conn_ = nullptr;
    int transDepth_ = 0;
    bool lostTransaction_ = false; // a transaction went with a connection dropped for another's call
    int unfinished_ = 0; // levels of a lost transaction that are yet to be ended
    int backendPid_ = 0;
    std::uint64_t generation_ = 0;
    std::uint64_t statements_ = 0;
    std::chrono::milliseconds answerWait_ = AnswerWait;
    std::string lastNotice_; // the server's last notice or error message outside a call
    std::unordered_set<std::string> prepared_; // statement names prepared on this connection
    bool batchInserts_ = false; // until the transaction ends
    bool sendingInserts_ = false; // the kept rows' own statements flush nothing
    PendingInserts pendingInserts_;
};

// Throws the StoreError for a failed statement: the kind from its SQLSTATE;
// a lost connection is ServerLost. `where` names the store or server.
[[noreturn]] void ThrowServerError(pg_conn* conn, pg_result* result, const std::string& where);

} // namespace quintar::store
