#pragma once

// The stock below a catalogue window's panels: the entries the shop holds of
// the selected blank's equivalents (maker, number, count, place), or a line
// saying why there are none. One entry is the chosen one, which the Stock
// menu's commands act on.

#include "stock/stock.h"
#include "stock/stock_texts.h"

#include <QFrame>

#include <array>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QTreeWidget;

namespace quintar {

class StockStrip : public QFrame {
    Q_OBJECT
public:
    // The window's client area grows by this many twips below its panels.
    static constexpr int AddedHeight = 1575;

    // Placed at (120, `top`) twips in `parent`, `width` twips wide.
    StockStrip(QWidget* parent, int top, int width);

    void ApplyCaptions(const stock::StockTexts& texts);
    // The entries, the chosen one kept where it is still shown; makers by
    // their display names.
    void ShowEntries(const std::vector<stock::StockEntry>& entries, const std::array<std::string, 20>& makers);
    // No entries: `text1252` in their place.
    void ShowText(const std::string& text1252);
    std::optional<stock::StockEntry> Chosen() const;

private:
    QLabel* heading_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QLabel* text_ = nullptr;
    std::vector<stock::StockEntry> entries_;
};

} // namespace quintar
