#pragma once

// The reorder list: every entry at or under its reorder level, grouped by
// maker, as CSV and as a printed list.

#include "chart/list_chart.h"
#include "stock/stock.h"

#include <QDate>
#include <QString>

#include <string>
#include <vector>

namespace quintar::stock {

// UTF-8 CSV with the heading supplier_code,supplier_name,number,count,min,place;
// `entries` as ReorderEntries gives them (by maker).
std::string ReorderCsv(const std::vector<StockEntry>& entries);

// The printed list in `language` (1-5, as the setting Language), a section
// for each maker, dated `date`.
chart::ListChart ReorderChart(
    const std::vector<StockEntry>& entries, int language, const QDate& date, const QString& version = {});

} // namespace quintar::stock
