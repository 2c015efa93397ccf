#pragma once

#include "l10n/app_strings.h"
#include "models/search_hit.h"

#include <QListView>

class SearchResultModel;

// The list of search results, one card per day in the given order. Cards are made only as
// they come into view, so thousands of results show at once. Arrow keys move through the
// cards; Enter, a click or a tap on a card reports its day.
class SearchResultList : public QListView {
    Q_OBJECT

public:
    explicit SearchResultList(QWidget* parent = nullptr);
    ~SearchResultList() override;

    // needle: the query whose matches are highlighted in the excerpts.
    void setResults(const QList<SearchHit>& hits, const QString& needle, const AppStrings& strings);
    // Adds rows after the last one, keeping the current card and the scroll position.
    void appendResults(const QList<SearchHit>& hits);
    int count() const;
    // The date text, excerpt and day key of row i.
    QString dateTextAt(int row) const;
    QString excerptAt(int row) const;
    QString dayKeyAt(int row) const;
    // Where row i is drawn, in viewport coordinates.
    QRect cardRect(int row) const;

Q_SIGNALS:
    void dayChosen(const QString& dayKey);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    SearchResultModel* model_;
};
