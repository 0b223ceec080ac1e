#include "windows/page_item_model.h"
#include "windows/page_list.h"

#include "support/list_rows.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>

#include <gtest/gtest.h>

namespace quintar::test {
namespace {

// The model of a page of four rows with two columns, its tester watching
// every change, and the three lists a window shows of it.
struct Page {
    PageItemModel model { 4, 2 };
    QAbstractItemModelTester tester { &model, QAbstractItemModelTester::FailureReportingMode::Fatal };
    QItemSelectionModel selection { &model };
    PageList left, right, marker;

    Page()
    {
        left.ShowColumn(model, 0, selection);
        right.ShowColumn(model, 1, selection);
        marker.ShowColumn(model, model.MarkerColumn(), selection);
    }
};

TEST(PageItemModel, ColumnsShowThePageRowsAndTheMarkerEveryRow)
{
    Page page;
    EXPECT_TRUE(ListTexts(&page.left).isEmpty());
    EXPECT_EQ(ListTexts(&page.marker), QStringList({ "  ", "  ", "  ", "  " }));

    page.model.SetRows({ { "A1", "B1" }, { "A2", "B2" }, { "A3" } });
    EXPECT_EQ(ListTexts(&page.left), QStringList({ "A1", "A2", "A3" }));
    EXPECT_EQ(ListTexts(&page.right), QStringList({ "B1", "B2", "" })) << "a missing text is blank";
    page.model.MarkRow(1);
    EXPECT_EQ(ListTexts(&page.marker), QStringList({ "  ", "<<", "  ", "  " }));

    page.model.SetColumn(1, { "C1" });
    EXPECT_EQ(ListTexts(&page.right), QStringList({ "C1", "", "" }));

    // A longer page than the model holds is cut; a shorter one hides the rest.
    page.model.SetRows({ { "1" }, { "2" }, { "3" }, { "4" }, { "5" } });
    EXPECT_EQ(ListTexts(&page.left), QStringList({ "1", "2", "3", "4" }));
    page.model.SetRows({});
    EXPECT_TRUE(ListTexts(&page.left).isEmpty());
    EXPECT_EQ(ListTexts(&page.marker).size(), 4);
}

TEST(PageItemModel, ARowSelectedInOneListIsSelectedInAll)
{
    Page page;
    page.model.SetRows({ { "A1", "B1" }, { "A2", "B2" } });
    page.selection.setCurrentIndex(
        page.model.index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    for (const PageList* list : { &page.left, &page.right, &page.marker }) {
        EXPECT_EQ(SelectedRow(list), 1);
        EXPECT_EQ(CurrentRow(list), 1);
    }
    // New texts keep the selection where it is.
    page.model.SetRows({ { "X1" }, { "X2" } });
    EXPECT_EQ(SelectedRow(&page.right), 1);
}

} // namespace
} // namespace quintar::test
