/*
 * Declares a table of pointers to libpq functions and the accessor Libpq() that hands it out, so
 * each libpq call in the engine goes through a member of the table instead of a linked symbol. One
 * X-macro list names the functions. The struct expands that list into one member per name, typed
 * from the function's own declaration in libpq-fe.h and null until filled. Callers write
 * Libpq().PQexec(conn, sql), using the same name they would use against a linked libpq.
 */
#pragma once

// libpq, loaded at the first use of a server rather than linked: it brings
// TLS, Kerberos and LDAP along, which every start of the programs would pay
// for, and a machine without it still runs everything but the server mode.
// The engine calls libpq through this table, under libpq's own names.

#include <libpq-fe.h>

namespace quintar::store {

// The single list of libpq functions the table holds, as an X-macro: a caller passes a macro F and
// gets F(name) once per entry, in this order. Adding a function here gives the struct a member for
// it. A name not declared in libpq-fe.h fails to compile, since each entry is also used as
// &::name.
#define QUINTAR_LIBPQ_FUNCTIONS(F)                                                                                     \
    F(PQbackendPID)                                                                                                    \
    F(PQcancel)                                                                                                        \
    F(PQclear)                                                                                                         \
    F(PQcmdStatus)                                                                                                     \
    F(PQcmdTuples)                                                                                                     \
    F(PQconnectPoll)                                                                                                   \
    F(PQconnectStartParams)                                                                                            \
    F(PQconnectdbParams)                                                                                               \
    F(PQconninfoFree)                                                                                                  \
    F(PQconninfoParse)                                                                                                 \
    F(PQconsumeInput)                                                                                                  \
    F(PQerrorMessage)                                                                                                  \
    F(PQexec)                                                                                                          \
    F(PQexecParams)                                                                                                    \
    F(PQexecPrepared)                                                                                                  \
    F(PQfinish)                                                                                                        \
    F(PQflush)                                                                                                         \
    F(PQfreeCancel)                                                                                                    \
    F(PQfreemem)                                                                                                       \
    F(PQgetCancel)                                                                                                     \
    F(PQgetResult)                                                                                                     \
    F(PQgetisnull)                                                                                                     \
    F(PQgetlength)                                                                                                     \
    F(PQgetvalue)                                                                                                      \
    F(PQisBusy)                                                                                                        \
    F(PQnotifies)                                                                                                      \
    F(PQntuples)                                                                                                       \
    F(PQprepare)                                                                                                       \
    F(PQputCopyData)                                                                                                   \
    F(PQputCopyEnd)                                                                                                    \
    F(PQreset)                                                                                                         \
    F(PQresultErrorField)                                                                                              \
    F(PQresultStatus)                                                                                                  \
    F(PQsendPrepare)                                                                                                   \
    F(PQsendQuery)                                                                                                     \
    F(PQsendQueryParams)                                                                                               \
    F(PQsendQueryPrepared)                                                                                             \
    F(PQserverVersion)                                                                                                 \
    F(PQsetNoticeProcessor)                                                                                            \
    F(PQsetnonblocking)                                                                                                \
    F(PQsocket)                                                                                                        \
    F(PQstatus)

// Every member starts as nullptr, so a default-built table has no function to call, and a member
// must be filled before it is called. The types come from decltype(&::name), so a change to a
// declaration in libpq-fe.h changes the member's type with it, and each filled pointer has to
// match that exact signature.
struct LibpqFunctions {
// NOLINTNEXTLINE(bugprone-macro-parentheses): the argument is a function's name, used as a name twice
#define QUINTAR_LIBPQ_MEMBER(name) decltype(&::name) name = nullptr;
    // Expands to one declaration per listed function: F(PQexec) becomes decltype(&::PQexec) PQexec
    // = nullptr;, a pointer member named like the global function, which the leading :: reaches
    // past. The helper macro is undefined right after, so no other code sees QUINTAR_LIBPQ_MEMBER.
    QUINTAR_LIBPQ_FUNCTIONS(QUINTAR_LIBPQ_MEMBER)
#undef QUINTAR_LIBPQ_MEMBER
};

// The functions of libpq.so.5 (or of the file QUINTAR_LIBPQ names), loaded
// at the first call. Throws StoreError saying that the server mode needs
// libpq when it cannot be loaded; the next call tries again.
const LibpqFunctions& Libpq();

} // namespace quintar::store
