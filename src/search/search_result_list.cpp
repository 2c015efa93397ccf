/*
 * Shows search hits as a scrolling list of painted cards. The model holds the hits and makes each
 * row's date and excerpt on first request, then keeps them; the delegate asks for them while
 * painting and works out the highlights from the same query. Because all rows share one height,
 * the view can lay out a long list without touching the texts. A click or Enter on a card emits
 * dayChosen with that row's day key.
 */
#include "search/search_result_list.h"

#include "l10n/app_fonts.h"
#include "models/day_key.h"
#include "search/search_excerpt.h"
#include "search/search_result_card.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Blank strip at the foot of each row: sizeHint adds it and paint takes it off again, so both have
// to use the same value.
constexpr int kSpacing = 8;
enum Role { ExcerptRole = Qt::UserRole + 1, DayKeyRole };

// Measuring and painting both take their fonts from these two functions; different fonts would
// make the cards disagree with the row height.
QFont dateFont() { return AppFonts::font(15, QFont::Bold); }
QFont excerptFont() { return AppFonts::font(12.5); }

}  // namespace

// The results as rows; excerpts are made when a row is first drawn.
class SearchResultModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces everything, including the cached texts, since those depend on the query and the
    // language. An empty optional means that the text has not been made yet.
    void reset(const QList<SearchHit>& hits, const QString& needle, const AppStrings& strings) {
        beginResetModel();
        hits_ = hits;
        needle_ = needle;
        strings_ = strings;
        excerpts_ = QList<std::optional<QString>>(hits.size());
        dates_ = QList<std::optional<QString>>(hits.size());
        endResetModel();
    }
    // Expects further hits of the same query, because needle_ and strings_ stay as they are. The
    // last row passed to beginInsertRows is inclusive: two hits added to three make rows 3 to 4.
    // An empty list would give a backward range, so it returns early.
    void append(const QList<SearchHit>& hits) {
        if (hits.isEmpty()) return;
        beginInsertRows({}, int(hits_.size()), int(hits_.size() + hits.size() - 1));
        hits_ += hits;
        excerpts_.resize(hits_.size());
        dates_.resize(hits_.size());
        endInsertRows();
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(hits_.size()); }

    // Indexes without a range check, so row must exist. A key that is not a valid day key is shown
    // as it stands.
    QString dateText(int row) const {
        auto& d = dates_[row];
        if (!d) {
            const QString& key = hits_[row].date;
            d = isDayKey(key) ? strings_.formatDate(calendarDateOfKey(key)) : key;
        }
        return *d;
    }
    QString excerpt(int row) const {
        auto& e = excerpts_[row];
        if (!e) e = searchExcerpt(strings_, hits_[row], needle_);
        return *e;
    }
    const QString& needle() const { return needle_; }

    QVariant data(const QModelIndex& index, int role) const override {
        // The check matters because the text getters below index the lists directly.
        if (!index.isValid() || index.row() >= hits_.size()) return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: return dateText(index.row());
        case Qt::AccessibleDescriptionRole:
        case Qt::ToolTipRole:
        case ExcerptRole: return excerpt(index.row());
        case DayKeyRole: return hits_[index.row()].date;
        default: return {};
        }
    }

private:
    QList<SearchHit> hits_;
    QString needle_;
    AppStrings strings_;
    // Mutable because the const getters fill them on demand; both always have as many elements as
    // hits_.
    mutable QList<std::optional<QString>> excerpts_;
    mutable QList<std::optional<QString>> dates_;
};

namespace {

// Casts the index's model straight to SearchResultModel, so it works only on a view that uses that
// model without a proxy in between.
class CardDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto* model = static_cast<const SearchResultModel*>(index.model());
        SearchResultCardLook look;
        look.date = model->dateText(index.row());
        look.excerpt = model->excerpt(index.row());
        look.highlights = matchRanges(look.excerpt, model->needle());
        look.hovered = option.state & QStyle::State_MouseOver;
        // The focus outline needs both flags: the view has the keyboard and this row is the
        // selected one.
        look.focused = (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Selected);
        paintSearchResultCard(*painter, QRectF(option.rect).adjusted(0, 0, 0, -kSpacing), look, dateFont(),
                              excerptFont());
    }
    // Measures with placeholder texts, as the card's height depends only on the fonts. The width
    // is at least 200, which covers a view that has no real size yet.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const int width = std::max(option.rect.width(), 200);
        const auto g = SearchResultCardGeometry::compute(width, QStringLiteral("0"), QString(), dateFont(),
                                                         excerptFont());
        return {width, qCeil(g.height) + kSpacing};
    }
};

}  // namespace

SearchResultList::SearchResultList(QWidget* parent) : QListView(parent), model_(new SearchResultModel(this)) {
    setModel(model_);
    setItemDelegate(new CardDelegate(this));
    setUniformItemSizes(true);  // one height for every card: no measuring of thousands of rows
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    setResizeMode(QListView::Adjust);
    // Reads the day key through the model's role, the same way as the Enter key does.
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { Q_EMIT dayChosen(index.data(DayKeyRole).toString()); });
}

SearchResultList::~SearchResultList() = default;

void SearchResultList::setResults(const QList<SearchHit>& hits, const QString& needle, const AppStrings& strings) {
    model_->reset(hits, needle, strings);
    // Makes the first card current so that Enter and the arrow keys have a place to start. After a
    // reset with no hits there is no current card.
    if (!hits.isEmpty()) setCurrentIndex(model_->index(0));
    scrollToTop();
}

void SearchResultList::appendResults(const QList<SearchHit>& hits) { model_->append(hits); }

int SearchResultList::count() const { return model_->rowCount(); }
// This and excerptAt need an existing row, whereas dayKeyAt goes through an index and gives an
// empty string for a row out of range.
QString SearchResultList::dateTextAt(int row) const { return model_->dateText(row); }
QString SearchResultList::excerptAt(int row) const { return model_->excerpt(row); }
QString SearchResultList::dayKeyAt(int row) const { return model_->index(row).data(DayKeyRole).toString(); }
QRect SearchResultList::cardRect(int row) const { return visualRect(model_->index(row)); }

void SearchResultList::keyPressEvent(QKeyEvent* event) {
    // Enter is taken here only when there is a current card; otherwise the base class handles the
    // key like any other.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        Q_EMIT dayChosen(currentIndex().data(DayKeyRole).toString());
        return;
    }
    QListView::keyPressEvent(event);
}

void SearchResultList::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ApplicationFontChange || event->type() == QEvent::FontChange) {
        // Row heights come from the fonts, so the rows have to be laid out again after a change.
        scheduleDelayedItemsLayout();
    }
    QListView::changeEvent(event);
}
