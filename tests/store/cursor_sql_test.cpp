// The text of the SQLite cursor queries: keyset searches, nearest depth first,
// with every value bound.

#include "store/cursor_sql.h"

#include <gtest/gtest.h>

using namespace quintar::store::sql;

namespace {

TableShape Shape(std::vector<int> indexFields, std::string index)
{
    return TableShape { "T", { "K", "V", "M\"X" }, std::move(index), std::move(indexFields), { 0, 1 } };
}

} // namespace

TEST(CursorSql, EndsAndSeeksFollowTheIndexAndReadTheProjection)
{
    const TableShape kv = Shape({ 0, 1 }, "T:KV");
    EXPECT_EQ(EndSql(kv, true),
        "SELECT rowid,\"K\",\"V\" FROM \"T\" INDEXED BY \"T:KV\" WHERE 1 ORDER BY \"K\",\"V\",rowid LIMIT ?");
    EXPECT_EQ(EndSql(kv, false),
        "SELECT rowid,\"K\",\"V\" FROM \"T\" INDEXED BY \"T:KV\" WHERE 1 ORDER BY \"K\" DESC,\"V\" DESC,rowid DESC "
        "LIMIT ?");
    EXPECT_EQ(SeekSql(kv, ">="),
        "SELECT rowid,\"K\",\"V\" FROM \"T\" INDEXED BY \"T:KV\" WHERE \"K\" >= ? ORDER BY \"K\",\"V\",rowid LIMIT 1");
    const TableShape none = Shape({}, "");
    EXPECT_EQ(EndSql(none, true), "SELECT rowid,\"K\",\"V\" FROM \"T\" WHERE 1 ORDER BY rowid LIMIT ?");
}

// One search per depth of equal leading keys; a null key has nothing below
// it, so going back from it there is one search fewer, and going forward
// every value is above it.
TEST(CursorSql, StepsSearchEachDepthNearestFirst)
{
    const TableShape k = Shape({ 0 }, "T:K");
    const std::string select = "rowid,\"K\",\"V\" FROM \"T\" INDEXED BY \"T:K\" WHERE ";
    EXPECT_EQ(StepSql(k, true, 0),
        "SELECT * FROM (SELECT 0 AS depth," + select
            + "\"K\" IS ?1 AND rowid > ?2 ORDER BY \"K\",rowid LIMIT ?3)"
              " UNION ALL SELECT * FROM (SELECT 1 AS depth,"
            + select + "\"K\" > ?1 ORDER BY \"K\",rowid LIMIT ?3) LIMIT ?3");
    EXPECT_EQ(StepSql(k, true, 1),
        "SELECT * FROM (SELECT 0 AS depth," + select
            + "\"K\" IS ?1 AND rowid > ?2 ORDER BY \"K\",rowid LIMIT ?3)"
              " UNION ALL SELECT * FROM (SELECT 1 AS depth,"
            + select + "\"K\" IS NOT NULL ORDER BY \"K\",rowid LIMIT ?3) LIMIT ?3");
    const std::string desc = " ORDER BY \"K\" DESC,rowid DESC LIMIT ?3)";
    EXPECT_EQ(StepSql(k, false, 0),
        "SELECT * FROM (SELECT 0 AS depth," + select + "\"K\" IS ?1 AND rowid < ?2" + desc
            + " UNION ALL SELECT * FROM (SELECT 1 AS depth," + select + "\"K\" < ?1" + desc
            + " UNION ALL SELECT * FROM (SELECT 2 AS depth," + select + "\"K\" IS NULL" + desc + " LIMIT ?3");
    EXPECT_EQ(StepSql(k, false, 1),
        "SELECT 0 AS depth," + select + "\"K\" IS ?1 AND rowid < ?2 ORDER BY \"K\" DESC,rowid DESC LIMIT ?3");

    const std::string two = StepSql(Shape({ 0, 1 }, "T:KV"), true, 0);
    EXPECT_NE(two.find("WHERE \"K\" IS ?1 AND \"V\" IS ?2 AND rowid > ?3 "), std::string::npos) << two;
    EXPECT_NE(two.find("WHERE \"K\" IS ?1 AND \"V\" > ?2 "), std::string::npos) << two;
    EXPECT_NE(two.find("WHERE \"K\" > ?1 "), std::string::npos) << two;
    EXPECT_EQ(two.substr(two.size() - 9), " LIMIT ?4");
}

TEST(CursorSql, RowsAndChangesNameEveryFieldQuoted)
{
    const TableShape k = Shape({ 0 }, "T:K");
    EXPECT_EQ(RowSql(k, false), "SELECT rowid,\"K\",\"V\" FROM \"T\" WHERE rowid = ?");
    EXPECT_EQ(RowSql(k, true), "SELECT rowid,\"K\",\"V\",\"M\"\"X\" FROM \"T\" WHERE rowid = ?");
    EXPECT_EQ(InsertSql("T", k.fields), "INSERT INTO \"T\"(\"K\",\"V\",\"M\"\"X\") VALUES(?,?,?)");
    EXPECT_EQ(UpdateSql("T", k.fields), "UPDATE \"T\" SET \"K\"=?,\"V\"=?,\"M\"\"X\"=? WHERE rowid=?");
    EXPECT_EQ(DeleteSql("T"), "DELETE FROM \"T\" WHERE rowid=?");
    EXPECT_EQ(CountSql("A\"B"), "SELECT count(*) FROM \"A\"\"B\"");
    EXPECT_EQ(PhysicalIndexName("QUINTAR", "BOE"), "QUINTAR:BOE");
}
