/*
 * Collects the rows of a batching transaction and sends them as one INSERT per table. Each Add
 * first takes an identity from a block reserved on the table's serial sequence. It then writes the
 * identity and each value onto growing byte strings, laid out as the elements of PostgreSQL binary
 * arrays. Flush wraps those strings in array headers and inserts them through unnest. Clear
 * forgets both the rows and the unused blocks, so the next transaction locks the table again
 * before it draws identities.
 */
#include "store/postgres_inserts.h"

#include "store/libpq_functions.h"
#include "store/postgres_session.h"

#include <algorithm>

namespace quintar::store {

namespace {

constexpr Oid Int8Oid = 20, ByteaOid = 17;
constexpr std::int64_t LargestBlock = 16384;

// Writes the four bytes big-endian, as PostgreSQL's binary format wants: 8 becomes 00 00 00 08.
void Int32(std::string& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>(v >> shift & 0xFF);
}

// A one-dimensional array in PostgreSQL's binary form around its elements.
std::string BinaryArray(Oid elementType, std::int64_t count, bool hasNull, const std::string& elements)
{
    std::string out;
    // The header is five 4-byte words, hence 20 bytes.
    out.reserve(20 + elements.size());
    Int32(out, 1); // dimensions
    // The flag must be set when any element carries the null length -1.
    Int32(out, hasNull ? 1 : 0);
    Int32(out, elementType);
    Int32(out, static_cast<std::uint32_t>(count));
    Int32(out, 1); // lower bound
    return out + elements;
}

} // namespace

std::int64_t PendingInserts::NextId(PgSession& session, const std::string& table, const std::string& where)
{
    auto block = std::find_if(ids_.begin(), ids_.end(), [&](const IdBlock& b) { return b.table == table; });
    if (block == ids_.end()) {
        // A table's first block holds 64 identities.
        ids_.push_back({ table, {}, 64 });
        block = ids_.end() - 1;
    }
    if (block->free.empty()) {
        // A block is the sequence moved on once. Until the transaction ends
        // nobody else adds rows to the table (an INSERT takes a lock this
        // one excludes before it draws its identity), so no identity of the
        // block is drawn twice. Blocks grow with the batch, so a short one
        // leaves few identities unused.
        session.Exec("LOCK TABLE " + table + " IN SHARE ROW EXCLUSIVE MODE", where);
        // setval(nextval + n - 1) moves the sequence n places in one round trip and returns the
        // last value. With n = 64 and nextval giving 101, the sequence ends at 164 and the block
        // is 101..164.
        const PgResult result = session.Run("SELECT setval(q.s::regclass, nextval(q.s::regclass) + $2 - 1)::bigint"
                                            " FROM (SELECT pg_get_serial_sequence($1, 'id') AS s) AS q",
            { table, std::to_string(block->next) }, "ti", where);
        if (result.Rows() != 1)
            throw StoreError(where + ": " + table + ": no identity drawn");
        const std::int64_t last = result.Int64(0, 0);
        // Pushed from 164 down to 101, so back() hands out 101 first and identities go out in
        // ascending order.
        for (std::int64_t id = last; id > last - block->next; --id)
            block->free.push_back(id);
        // Block sizes run 64, 128, 256 and so on, up to 16384.
        block->next = std::min(block->next * 2, LargestBlock);
    }
    const std::int64_t id = block->free.back();
    block->free.pop_back();
    return id;
}

std::int64_t PendingInserts::Add(
    PgSession& session, const std::string& table, const Values& values, const std::string& where)
{
    const std::int64_t id = NextId(session, table, where);
    auto rows = std::find_if(tables_.begin(), tables_.end(), [&](const TableRows& t) { return t.table == table; });
    if (rows == tables_.end()) {
        tables_.push_back(
            { table, values.size(), 0, {}, std::vector<std::string>(values.size()), std::vector<bool>(values.size()) });
        rows = tables_.end() - 1;
    }
    // Each element is its 4-byte length, then its bytes; a bigint is 8 bytes, written big-endian
    // below.
    Int32(rows->ids, 8);
    for (int shift = 56; shift >= 0; shift -= 8)
        rows->ids += static_cast<char>(static_cast<std::uint64_t>(id) >> shift & 0xFF);
    for (std::size_t f = 0; f < rows->fieldCount; ++f) {
        std::string& column = rows->columns[f];
        // The field count comes from the table's first row. A later row with fewer values gets
        // nulls for the rest, and values past the count are not sent.
        const std::optional<std::string>& value = f < values.size() ? values[f] : std::nullopt;
        if (!value) {
            Int32(column, 0xFFFFFFFFu);
            rows->hasNull[f] = true;
            continue;
        }
        Int32(column, static_cast<std::uint32_t>(value->size()));
        column += *value;
    }
    ++rows->rows;
    return id;
}

void PendingInserts::Flush(PgSession& session, const std::string& where)
{
    // Swapping empties tables_ before anything is sent, so a refused INSERT leaves no rows to be
    // sent again.
    std::vector<TableRows> tables;
    tables.swap(tables_);
    for (const TableRows& t : tables) {
        // One statement: the arrays side by side make the rows.
        std::string columns = "id", arrays = "$1::bigint[]";
        // 'L' and 'A' send bigint[] and bytea[] in binary form.
        PgParams params { BinaryArray(Int8Oid, t.rows, false, t.ids) };
        std::string types = "L";
        for (std::size_t f = 0; f < t.fieldCount; ++f) {
            columns += ",c" + std::to_string(f);
            arrays += ",$" + std::to_string(f + 2) + "::bytea[]";
            params.push_back(BinaryArray(ByteaOid, t.rows, t.hasNull[f], t.columns[f]));
            types += 'A';
        }
        std::string insert = "INSERT INTO " + t.table;
        // unnest of several arrays pairs their elements by position. For two fields this gives
        // INSERT INTO t(id,c0,c1) OVERRIDING SYSTEM VALUE SELECT * FROM
        // unnest($1::bigint[],$2::bytea[],$3::bytea[]). OVERRIDING SYSTEM VALUE keeps the
        // identities drawn beforehand instead of new ones.
        insert.append("(").append(columns).append(") OVERRIDING SYSTEM VALUE SELECT * FROM unnest(");
        insert.append(arrays).append(")");
        session.Run(insert, params, types, where);
    }
}

void PendingInserts::Clear()
{
    // The table lock taken with a block lasts only to the transaction's end. With the blocks gone,
    // the next transaction's first row takes the lock again, and its blocks start at 64.
    tables_.clear();
    ids_.clear();
}

} // namespace quintar::store
