#include "store/postgres_session.h"

#include "store/libpq_functions.h"
#include "store/server_store.h"
#include "store/store.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <thread>

#include <poll.h>

namespace quintar::store {

namespace {

using Clock = std::chrono::steady_clock;

// A failed attempt to reach a server stands for the rest of the action that
// made it: the other stores' calls of that action fail at once instead of
// each waiting again. The windows end it sooner (ForgetServerFailures).
constexpr std::chrono::milliseconds SameAction { 500 };

// The first line of libpq's text, without its "connection to server ... failed:" part.
std::string Cause(const char* text)
{
    std::string cause = text ? text : "";
    const std::size_t failed = cause.find("failed: ");
    if (cause.rfind("connection to server", 0) == 0 && failed != std::string::npos)
        cause = cause.substr(failed + 8);
    const std::size_t end = cause.find('\n');
    if (end != std::string::npos)
        cause.resize(end);
    for (const char* level : { "FATAL:  ", "ERROR:  " })
        if (cause.rfind(level, 0) == 0)
            cause = cause.substr(std::strlen(level));
    return cause;
}

StoreErrorKind KindOf(const std::string& state)
{
    if (state == "55P03" || state == "40P01")
        return StoreErrorKind::Locked;
    if (state == "53100")
        return StoreErrorKind::DiskFull;
    if (state.rfind("08", 0) == 0 || state.rfind("57P", 0) == 0)
        return StoreErrorKind::Io;
    if (state == "42P01" || state == "3F000" || state == "3D000")
        return StoreErrorKind::NotFound;
    if (state == "22001")
        return StoreErrorKind::ValueTooLong;
    // A read-only transaction, or a role that may only read.
    if (state == "25006" || state == "42501")
        return StoreErrorKind::ReadOnly;
    return StoreErrorKind::Other;
}

// The server ended the session: shut down, restarted, or a limit of ours
// (a transaction or the connection left idle too long).
bool SessionEnded(const std::string& state)
{
    return state.rfind("08", 0) == 0 || state.rfind("57P", 0) == 0 || state == "25P03";
}

// The type of a parameter: 'b' bytea, 'i' bigint, 't' text, 'a' bytea[].
Oid TypeOid(char type)
{
    switch (type) {
    case 'i':
        return 20;
    case 't':
        return 25;
    case 'a':
    case 'A':
        return 1001;
    case 'L':
        return 1016;
    default:
        return 17;
    }
}

// The parameters in libpq's form; the vectors live as long as the call.
struct Parameters {
    Parameters(const PgParams& params, const std::string& types)
    {
        for (std::size_t i = 0; i < params.size(); ++i) {
            const char type = i < types.size() ? types[i] : 'b';
            oids.push_back(TypeOid(type));
            values.push_back(params[i] ? params[i]->data() : nullptr);
            lengths.push_back(params[i] ? static_cast<int>(params[i]->size()) : 0);
            formats.push_back(type == 'b' || type == 'A' || type == 'L' ? 1 : 0);
        }
    }
    int Count() const { return static_cast<int>(values.size()); }
    std::vector<Oid> oids;
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
};

// Waits until `fd` is ready for `events` (then the events it is ready for)
// or the deadline has passed (then 0).
short WaitSocket(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return 0;
        pollfd p { fd, events, 0 };
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
        if (ready > 0)
            return p.revents ? p.revents : events;
        if (ready < 0 && errno != EINTR)
            return events; // libpq finds the fault itself
    }
}

std::string Seconds(std::chrono::milliseconds wait)
{
    return std::to_string((wait.count() + 999) / 1000) + " s";
}

} // namespace

// --- what the connections to one server share

class ServerLink {
public:
    static std::shared_ptr<ServerLink> Of(const ServerAddress& address)
    {
        auto& links = Links();
        const std::string& key = address.Key();
        if (auto known = links[key].lock())
            return known;
        auto link = std::make_shared<ServerLink>(key, address.Display());
        links[key] = link;
        return link;
    }

    ServerLink(std::string key, std::string display)
        : key_(std::move(key))
        , display_(std::move(display))
    {
    }
    ~ServerLink()
    {
        auto& links = Links();
        if (const auto it = links.find(key_); it != links.end() && it->second.expired())
            links.erase(it);
    }

    void Add(PgSession* session) { sessions_.push_back(session); }
    void Remove(PgSession* session)
    {
        sessions_.erase(std::remove(sessions_.begin(), sessions_.end(), session), sessions_.end());
    }

    // The server is gone or does not answer: every idle connection to it is
    // dropped, to be made again together; one in a transaction is kept
    // while it still looks sound and the server has answered. `caller`'s own
    // call reports its loss itself.
    void Lose(bool noAnswer, PgSession* caller)
    {
        // A server that does not answer is not tried again in the same action.
        if (noAnswer) {
            failedAt_ = Clock::now();
            failure_ = "keine Antwort nach " + Seconds(caller ? caller->answerWait_ : AnswerWait);
        }
        for (PgSession* session : sessions_) {
            if (!session->conn_)
                continue;
            if (session->transDepth_ > 0 && !noAnswer && session != caller && session->Alive())
                continue;
            session->Drop(session != caller);
        }
    }

    // Makes every dropped connection again, all at once; throws ServerLost
    // when the server cannot be reached (at once when that was found in the
    // same action).
    void Reconnect()
    {
        if (failedAt_ && Clock::now() - *failedAt_ < SameAction)
            throw ServerLost("Verbindung zum Server verloren: " + display_ + ": " + failure_);
        std::vector<PgSession*> dropped;
        for (PgSession* session : sessions_)
            if (!session->conn_)
                dropped.push_back(session);
        const std::string error = Connect(dropped);
        if (!error.empty())
            throw ServerLost("Verbindung zum Server verloren: " + display_ + ": " + error);
    }

    // Connects `sessions` side by side, waiting 5 s at most for them all;
    // the cause of the first failure, or "" when all are connected.
    // NOLINTNEXTLINE(readability-function-cognitive-complexity): older than the check; split it when next changed
    std::string Connect(const std::vector<PgSession*>& sessions)
    {
        struct Attempt {
            PgSession* session;
            pg_conn* conn = nullptr;
            PostgresPollingStatusType state = PGRES_POLLING_WRITING;
        };
        std::vector<Attempt> attempts;
        std::string error;
        for (PgSession* session : sessions) {
            const auto parameters = session->address_.ConnectionParameters();
            std::vector<const char*> keywords, values;
            for (const auto& [k, v] : parameters) {
                keywords.push_back(k.c_str());
                values.push_back(v.c_str());
            }
            keywords.push_back(nullptr);
            values.push_back(nullptr);
            pg_conn* conn = Libpq().PQconnectStartParams(keywords.data(), values.data(), 1);
            if (!conn || Libpq().PQstatus(conn) == CONNECTION_BAD) {
                if (error.empty())
                    error = conn ? Cause(Libpq().PQerrorMessage(conn)) : "kein Speicher";
                if (conn)
                    Libpq().PQfinish(conn);
                continue;
            }
            attempts.push_back({ session, conn });
        }
        const auto deadline = Clock::now() + AnswerWait;
        for (;;) {
            std::vector<pollfd> waits;
            std::vector<Attempt*> waiting;
            for (Attempt& a : attempts) {
                if (!a.conn || a.state == PGRES_POLLING_OK)
                    continue;
                waits.push_back({ Libpq().PQsocket(a.conn),
                    static_cast<short>(a.state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0 });
                waiting.push_back(&a);
            }
            if (waiting.empty())
                break;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            const int ready = left <= 0 ? 0 : ::poll(waits.data(), waits.size(), static_cast<int>(left));
            if (ready == 0) {
                for (Attempt* a : waiting) {
                    Libpq().PQfinish(a->conn);
                    a->conn = nullptr;
                }
                if (error.empty())
                    error = "keine Antwort nach " + Seconds(AnswerWait);
                break;
            }
            for (std::size_t i = 0; i < waiting.size(); ++i) {
                if (ready > 0 && !waits[i].revents && waits[i].fd >= 0)
                    continue;
                Attempt& a = *waiting[i];
                a.state = Libpq().PQconnectPoll(a.conn);
                if (a.state == PGRES_POLLING_FAILED) {
                    if (error.empty())
                        error = Cause(Libpq().PQerrorMessage(a.conn));
                    Libpq().PQfinish(a.conn);
                    a.conn = nullptr;
                }
            }
        }
        // All or none: a server that took some is not to be trusted with the rest.
        if (!error.empty()) {
            for (Attempt& a : attempts)
                if (a.conn)
                    Libpq().PQfinish(a.conn);
            attempts.clear();
        }
        for (Attempt& a : attempts) {
            PgSession& session = *a.session;
            session.conn_ = a.conn;
            session.lastNotice_.clear();
            Libpq().PQsetNoticeProcessor(a.conn, PgSession::KeepNotice, &session);
            Libpq().PQsetnonblocking(a.conn, 1);
            ++session.generation_;
            session.prepared_.clear();
            session.backendPid_ = Libpq().PQbackendPID(a.conn);
        }
        for (Attempt& a : attempts) {
            try {
                a.session->Prepare();
            } catch (const StoreError& e) {
                error = e.what();
                for (Attempt& made : attempts)
                    made.session->Drop(false);
                break;
            }
        }
        if (error.empty()) {
            failedAt_.reset();
        } else {
            failedAt_ = Clock::now();
            failure_ = error;
        }
        return error;
    }

    void ForgetFailure() { failedAt_.reset(); }

    static std::map<std::string, std::weak_ptr<ServerLink>>& Links()
    {
        static std::map<std::string, std::weak_ptr<ServerLink>> links;
        return links;
    }

private:
    std::string key_;
    std::string display_;
    std::vector<PgSession*> sessions_;
    std::optional<Clock::time_point> failedAt_;
    std::string failure_;
};

// Server notices never reach the terminal; the last is kept, for it may say
// why the server ended the connection.
void PgSession::KeepNotice(void* session, const char* message)
{
    static_cast<PgSession*>(session)->lastNotice_ = message ? message : "";
}

void ForgetServerFailures()
{
    for (auto& [key, weak] : ServerLink::Links())
        if (auto link = weak.lock())
            link->ForgetFailure();
}

// --- results

PgResult::~PgResult()
{
    if (result_)
        Libpq().PQclear(result_);
}

PgResult& PgResult::operator=(PgResult&& other) noexcept
{
    if (this != &other) {
        if (result_)
            Libpq().PQclear(result_);
        result_ = other.result_;
        other.result_ = nullptr;
    }
    return *this;
}

int PgResult::Rows() const
{
    return Libpq().PQntuples(result_);
}

bool PgResult::IsNull(int row, int col) const
{
    return Libpq().PQgetisnull(result_, row, col) != 0;
}

const char* PgResult::Data(int row, int col) const
{
    return Libpq().PQgetvalue(result_, row, col);
}

std::size_t PgResult::Length(int row, int col) const
{
    return static_cast<std::size_t>(Libpq().PQgetlength(result_, row, col));
}

std::int64_t PgResult::Int64(int row, int col) const
{
    const auto* p = reinterpret_cast<const unsigned char*>(Libpq().PQgetvalue(result_, row, col));
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = v << 8 | p[i];
    return static_cast<std::int64_t>(v);
}

const char* PgResult::Status() const
{
    return Libpq().PQcmdStatus(result_);
}

std::int64_t PgResult::Affected() const
{
    const char* n = Libpq().PQcmdTuples(result_);
    return n && *n ? std::stoll(n) : 0;
}

// --- connecting

PgSession::PgSession(const ServerAddress& address)
    : address_(address)
    , link_(ServerLink::Of(address))
{
    link_->Add(this);
}

PgSession::~PgSession()
{
    link_->Remove(this);
    if (conn_)
        Libpq().PQfinish(conn_); // the server rolls back a transaction left open
}

std::shared_ptr<PgSession> PgSession::Connect(const ServerAddress& address)
{
    std::shared_ptr<PgSession> session(new PgSession(address));
    const std::string cause = session->link_->Connect({ session.get() });
    if (!cause.empty()) {
        const bool missing = cause.find("does not exist") != std::string::npos;
        throw StoreError("Keine Verbindung zum Server " + address.Display() + ": " + cause,
            missing ? StoreErrorKind::NotFound : StoreErrorKind::Io);
    }
    return session;
}

void PgSession::Prepare()
{
    // No step may hang on another counter's lock, and the union of a keyset
    // step must run its parts in order. A counter that stops answering in
    // the middle of a transaction, or vanishes from the network, loses its
    // session (and its locks) within IdleLimit.
    const std::string idle = std::to_string(IdleLimit.count());
    std::string sql = "SET client_min_messages = warning; SET lock_timeout = '3s';"
                      " SET max_parallel_workers_per_gather = 0; SET statement_timeout = '2min';"
                      " SET idle_in_transaction_session_timeout = '"
        + idle
        + "s'; SET tcp_keepalives_idle = 10; SET tcp_keepalives_interval = 5;"
          " SET tcp_keepalives_count = 4;";
    const int version = ServerVersion();
    if (version >= 120000)
        sql += " SET tcp_user_timeout = " + idle + "000;";
    if (version >= 140000) // a query whose counter has gone is stopped
        sql += " SET client_connection_check_interval = '5s';";
    sql += " LISTEN quintar_changes";
    Exec(sql);
}

int PgSession::ServerVersion() const
{
    return conn_ ? Libpq().PQserverVersion(conn_) : 0;
}

bool PgSession::Connected() const
{
    return conn_ && Libpq().PQstatus(conn_) == CONNECTION_OK;
}

void PgSession::Drop(bool tell)
{
    batchInserts_ = false;
    pendingInserts_.Clear();
    if (transDepth_ > 0) {
        unfinished_ = transDepth_;
        transDepth_ = 0;
        lostTransaction_ = tell;
    }
    if (conn_)
        Libpq().PQfinish(conn_);
    conn_ = nullptr;
    backendPid_ = 0;
    prepared_.clear();
}

void PgSession::EnsureConnected(const std::string& where)
{
    if (lostTransaction_) {
        lostTransaction_ = false;
        throw ServerLost("Verbindung zum Server verloren, die Transaktion ist verworfen: " + Where(where));
    }
    // A connection the server ended (a restart, a limit) shows here, before
    // anything is sent on it: closed, or its last word a FATAL message.
    if (conn_ && Alive())
        return;
    if (conn_)
        link_->Lose(false, nullptr);
    if (lostTransaction_) {
        lostTransaction_ = false;
        throw ServerLost("Verbindung zum Server verloren, die Transaktion ist verworfen: " + Where(where));
    }
    link_->Reconnect();
}

bool PgSession::Alive()
{
    // PQisBusy parses what was read: a message of the server's comes to KeepNotice.
    return Libpq().PQstatus(conn_) == CONNECTION_OK && Libpq().PQconsumeInput(conn_) == 1
        && (Libpq().PQisBusy(conn_), Libpq().PQstatus(conn_) == CONNECTION_OK) && lastNotice_.rfind("FATAL:", 0) != 0;
}

// Before a statement: connected, and no transaction lost unseen.
void PgSession::Ready(const std::string& where)
{
    if (lostTransaction_ || !conn_ || Libpq().PQstatus(conn_) != CONNECTION_OK)
        EnsureConnected(where);
}

std::string PgSession::Where(const std::string& where) const
{
    return where.empty() ? address_.Display() : where;
}

std::string PgSession::LossCause(pg_result* result) const
{
    if (lastNotice_.rfind("FATAL:", 0) == 0)
        return Cause(lastNotice_.c_str());
    const char* primary = result ? Libpq().PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    return primary ? std::string(primary) : Cause(conn_ ? Libpq().PQerrorMessage(conn_) : nullptr);
}

// --- calls under a deadline

void PgSession::Flush(Clock::time_point deadline, const std::string& where)
{
    for (;;) {
        const int pending = Libpq().PQflush(conn_);
        if (pending <= 0)
            return; // a failure shows with the result
        const short ready = WaitSocket(Libpq().PQsocket(conn_), POLLIN | POLLOUT, deadline);
        if (!ready)
            TimedOut(where);
        if ((ready & POLLIN) && Libpq().PQconsumeInput(conn_) != 1)
            return;
    }
}

// NOLINTNEXTLINE(readability-function-cognitive-complexity): older than the check; split it when next changed
PgResult PgSession::Await(const std::string& where)
{
    const auto deadline = Clock::now() + answerWait_;
    Flush(deadline, where);
    PgResult kept;
    bool failed = false;
    for (;;) {
        while (Libpq().PQisBusy(conn_)) {
            const int socket = Libpq().PQsocket(conn_);
            if (socket < 0)
                break;
            if (!WaitSocket(socket, POLLIN, deadline))
                TimedOut(where);
            if (Libpq().PQconsumeInput(conn_) != 1)
                break;
        }
        pg_result* result = Libpq().PQgetResult(conn_);
        if (!result)
            break;
        const auto status = Libpq().PQresultStatus(result);
        if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH) {
            if (!failed)
                kept = PgResult(result);
            else
                Libpq().PQclear(result);
            break;
        }
        if (failed) {
            Libpq().PQclear(result); // the first failure is the one to report
            continue;
        }
        kept = PgResult(result);
        failed = status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY;
    }
    if (failed || !kept.Get())
        Fail(std::move(kept), where);
    return kept;
}

void PgSession::TimedOut(const std::string& where)
{
    // The server is told to stop the statement, from aside: a frozen server
    // would keep the cancel waiting as well.
    if (PGcancel* cancel = Libpq().PQgetCancel(conn_)) {
        std::thread([cancel] {
            char error[256];
            Libpq().PQcancel(cancel, error, sizeof error);
            Libpq().PQfreeCancel(cancel);
        }).detach();
    }
    const std::string wait = Seconds(answerWait_);
    link_->Lose(true, this);
    throw ServerLost("Verbindung zum Server verloren: " + Where(where) + ": keine Antwort nach " + wait);
}

void PgSession::Fail(PgResult result, const std::string& where)
{
    const char* state = result.Get() ? Libpq().PQresultErrorField(result.Get(), PG_DIAG_SQLSTATE) : nullptr;
    if (!conn_ || Libpq().PQstatus(conn_) == CONNECTION_BAD || !state || SessionEnded(state)) {
        const std::string cause = LossCause(result.Get());
        link_->Lose(false, this);
        throw ServerLost("Verbindung zum Server verloren: " + Where(where) + ": " + cause);
    }
    ThrowServerError(conn_, result.Release(), Where(where));
}

PgResult PgSession::Exec(const std::string& sql, const std::string& where)
{
    Ready(where);
    FlushInserts(where);
    if (!Libpq().PQsendQuery(conn_, sql.c_str()))
        Fail(PgResult(), where);
    return Await(where);
}

PgResult PgSession::Run(
    const std::string& sql, const PgParams& params, const std::string& types, const std::string& where)
{
    Ready(where);
    FlushInserts(where);
    const Parameters p(params, types);
    if (!Libpq().PQsendQueryParams(
            conn_, sql.c_str(), p.Count(), p.oids.data(), p.values.data(), p.lengths.data(), p.formats.data(), 1))
        Fail(PgResult(), where);
    return Await(where);
}

PgResult PgSession::RunPrepared(const std::string& name, const std::string& sql, const PgParams& params,
    const std::string& types, const std::string& where)
{
    Ready(where);
    FlushInserts(where);
    const Parameters p(params, types);
    if (!prepared_.count(name)) {
        if (!Libpq().PQsendPrepare(conn_, name.c_str(), sql.c_str(), p.Count(), p.oids.data()))
            Fail(PgResult(), where);
        Await(where);
        prepared_.insert(name);
    }
    if (!Libpq().PQsendQueryPrepared(
            conn_, name.c_str(), p.Count(), p.values.data(), p.lengths.data(), p.formats.data(), 1))
        Fail(PgResult(), where);
    return Await(where);
}

// --- COPY

void PgSession::CopyBegin(const std::string& sql, const std::string& where)
{
    Ready(where);
    FlushInserts(where);
    if (!Libpq().PQsendQuery(conn_, sql.c_str()))
        Fail(PgResult(), where);
    const PgResult result = Await(where);
    if (Libpq().PQresultStatus(result.Get()) != PGRES_COPY_IN)
        throw StoreError("Server-Fehler (" + Where(where) + "): COPY erwartet");
}

void PgSession::CopyData(const std::string& data, const std::string& where)
{
    const auto deadline = Clock::now() + answerWait_;
    for (;;) {
        const int queued = Libpq().PQputCopyData(conn_, data.data(), static_cast<int>(data.size()));
        if (queued < 0)
            Fail(PgResult(), where);
        if (queued == 1)
            break;
        // The output is full: wait until the server takes some.
        Flush(deadline, where);
        if (!WaitSocket(Libpq().PQsocket(conn_), POLLOUT, deadline))
            TimedOut(where);
    }
    Flush(deadline, where);
}

void PgSession::CopyEnd(const std::string& where)
{
    const auto deadline = Clock::now() + answerWait_;
    for (;;) {
        const int ended = Libpq().PQputCopyEnd(conn_, nullptr);
        if (ended < 0)
            Fail(PgResult(), where);
        if (ended == 1)
            break;
        Flush(deadline, where);
        if (!WaitSocket(Libpq().PQsocket(conn_), POLLOUT, deadline))
            TimedOut(where);
    }
    Await(where);
}

// --- batched inserts

void PgSession::BatchInserts()
{
    if (transDepth_ == 0 || batchInserts_)
        return;
    // The batch's commit waits for no disk: a committed batch outlives the
    // program, as a SQLite store's (synchronous=NORMAL) does; a crash of the
    // server's machine may lose the last batches, whole, never part of one.
    Exec("SET LOCAL synchronous_commit = off");
    batchInserts_ = true;
}

namespace {

struct Sending {
    explicit Sending(bool& flag)
        : flag_(flag)
    {
        flag_ = true;
    }
    ~Sending() { flag_ = false; }
    bool& flag_;
};

} // namespace

std::int64_t PgSession::QueueInsert(const std::string& table, const PgParams& values, const std::string& where)
{
    const Sending sending(sendingInserts_);
    return pendingInserts_.Add(*this, table, values, where);
}

void PgSession::FlushInserts(const std::string& where)
{
    if (pendingInserts_.Empty() || sendingInserts_)
        return;
    const Sending sending(sendingInserts_);
    pendingInserts_.Flush(*this, Where(where));
}

void PgSession::RetryNow()
{
    link_->ForgetFailure();
}

// --- notifications

std::vector<std::pair<int, std::string>> PgSession::TakeNotifications(bool read)
{
    std::vector<std::pair<int, std::string>> notes;
    if (!Connected() || (read && Libpq().PQconsumeInput(conn_) != 1))
        return notes; // a lost connection shows at the next call
    while (PGnotify* note = Libpq().PQnotifies(conn_)) {
        notes.emplace_back(note->be_pid, note->extra ? note->extra : "");
        Libpq().PQfreemem(note);
    }
    return notes;
}

// --- transactions

void PgSession::BeginTrans(const std::string& where)
{
    if (transDepth_ == 0)
        unfinished_ = 0; // a new transaction: what was lost before is done with
    Exec(transDepth_ == 0 ? std::string("BEGIN") : "SAVEPOINT quintar_trans" + std::to_string(transDepth_), where);
    ++transDepth_;
}

void PgSession::CommitTrans(const std::string& where)
{
    if (transDepth_ == 0 && unfinished_ > 0) {
        --unfinished_;
        lostTransaction_ = false;
        throw ServerLost("Verbindung zum Server verloren, die Transaktion ist verworfen: " + Where(where));
    }
    if (transDepth_ == 0)
        throw StoreError("CommitTrans ohne BeginTrans: " + Where(where));
    if (transDepth_ == 1)
        batchInserts_ = false; // a failed commit leaves the rest to the rollback
    const PgResult r = Exec(
        transDepth_ == 1 ? std::string("COMMIT") : "RELEASE quintar_trans" + std::to_string(transDepth_ - 1), where);
    --transDepth_;
    if (transDepth_ == 0)
        pendingInserts_.Clear(); // identities drawn and not used
    // COMMIT of a transaction a failed statement spoilt rolls it back.
    if (std::strcmp(r.Status(), "ROLLBACK") == 0)
        throw StoreError("Transaktion verworfen: " + Where(where));
}

void PgSession::Rollback(const std::string& where)
{
    // A transaction lost with its connection is rolled back already.
    if (transDepth_ == 0 && unfinished_ > 0) {
        --unfinished_;
        lostTransaction_ = false;
        return;
    }
    if (transDepth_ == 0)
        throw StoreError("Rollback ohne BeginTrans: " + Where(where));
    pendingInserts_.Clear(); // rows since the last statement: after any savepoint
    if (transDepth_ == 1) {
        batchInserts_ = false;
        --transDepth_;
        Exec("ROLLBACK", where);
    } else {
        const std::string sp = "quintar_trans" + std::to_string(transDepth_ - 1);
        --transDepth_;
        Exec("ROLLBACK TO " + sp + "; RELEASE " + sp, where);
    }
}

void ThrowServerError(pg_conn* conn, pg_result* result, const std::string& where)
{
    PgResult owned(result);
    const char* state = result ? Libpq().PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = result ? Libpq().PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    if (!conn || Libpq().PQstatus(conn) == CONNECTION_BAD || !state || SessionEnded(state))
        throw ServerLost("Verbindung zum Server verloren: " + where + ": "
            + (primary ? std::string(primary) : Cause(conn ? Libpq().PQerrorMessage(conn) : nullptr)));
    const StoreErrorKind kind = KindOf(state);
    if (kind == StoreErrorKind::Locked)
        throw StoreError("Datenbank gesperrt: " + where, kind);
    throw StoreError("Server-Fehler (" + where + "): " + (primary ? primary : state), kind);
}

} // namespace quintar::store
