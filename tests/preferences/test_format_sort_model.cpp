/*
 * Checks a proxy that filters icon-list rows by their "Categories" value. Chunks with different
 * values are put into a QIconListModel, the proxy is laid over it, and the titles it lets through
 * are compared for several category filters. A spy on modelReset checks that setting the same
 * filter again costs no reset.
 */
#include "IBaseChunk.h"
#include "QFormatSortModel.h"
#include "QIconListModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The titles are sorted so that the tests compare which rows pass and not their order.
QStringList shownTitles(const QFormatSortModel& proxy)
{
    QStringList titles;
    for (int r = 0; r < proxy.rowCount(); ++r)
        titles << proxy.index(r, 0).data(Qt::DisplayRole).toString();
    titles.sort();
    return titles;
}

} // namespace

TEST(FormatSortModel, FiltersByCategoryTextAndResetsOnlyOnChange)
{
    struct Row
    {
        const char* title;
        const char* categories;
    };
    const Row table[] = {{"none", ""}, {"vid", "Vid"}, {"audio", "Audio"}, {"image", "Image"}, {"lower", "video"}};
    // The unique pointers own the chunks, while the model is given the address of the raw list.
    // Both are declared before the models and so outlive them.
    std::vector<std::unique_ptr<IBaseChunk>> owned;
    std::vector<IBaseChunk*> rows;
    for (const Row& r : table) {
        owned.push_back(std::make_unique<IBaseChunk>());
        owned.back()->SetTitle(r.title);
        if (*r.categories)
            owned.back()->setStringValue("Categories", r.categories);
        rows.push_back(owned.back().get());
    }
    QIconListModel source;
    source.setDatas(&rows);
    QFormatSortModel proxy;
    proxy.setSourceModel(&source);

    EXPECT_EQ(5, proxy.rowCount()); // no categories: every row

    QSignalSpy resets(&proxy, &QAbstractItemModel::modelReset);
    proxy.setCategories("Video,Audio");
    // An empty value passes; "Vid" is a substring; the test is case-sensitive.
    EXPECT_EQ(QStringList({"audio", "none", "vid"}), shownTitles(proxy));
    proxy.setCategories("Video,Audio");
    EXPECT_EQ(1, resets.count());

    // Clearing the filter counts as a change: all five rows return and the second reset is sent.
    proxy.setCategories("");
    EXPECT_EQ(5, proxy.rowCount());
    EXPECT_EQ(2, resets.count());
}
